/*
 * Lets the user see the office's postal identifier ranges and how many remain, add a range and
 * delete an unused one, with every change passed to the ShpiStore the dialog holds by reference.
 * Each button runs its work through runGuarded. Each successful change, and each time the program
 * shows the window, ends in reload, which refills the table model from the store and recounts the
 * remainder. The store does every check. A DataError it throws is shown to the user and leaves the
 * form as typed, so the entry can be corrected and tried again.
 */
#include "tracking/tformshpi.h"

#include "controls/dialoglook.h"
#include "data/dataerror.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "tracking/shpi.h"
#include "tracking/shpirangemodel.h"
#include "tracking/shpistore.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

TFormShpi::TFormShpi(ShpiStore& store, int lowStock, QWidget* parent)
    : QDialog(parent), m_store(store), m_lowStock(lowStock),
      m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("TFormShpi"));
    setWindowTitle(QStringLiteral("Идентификаторы ШПИ"));
    resize(640, 420);

    auto* layout = new QVBoxLayout(this);
    m_model = new ShpiRangeModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("rangeView"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_view);

    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("remainingLabel"));
    layout->addWidget(m_remaining);

    auto* box = new QGroupBox(QStringLiteral("Новый диапазон"), this);
    auto* grid = new QGridLayout(box);
    // Only digits and spaces up to 20 characters can be typed; the spaces are stripped in
    // addRange, and length and check digit are left to the store.
    const auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,20}")), this);
    m_first = new QLineEdit(box);
    m_first->setObjectName(QStringLiteral("firstEdit"));
    m_first->setValidator(digits);
    m_first->setPlaceholderText(QStringLiteral("14 цифр"));
    m_byCount = new QRadioButton(QStringLiteral("Количество"), box);
    m_byCount->setObjectName(QStringLiteral("byCountRadio"));
    m_byCount->setChecked(true);
    m_count = new QSpinBox(box);
    m_count->setObjectName(QStringLiteral("countSpin"));
    m_count->setRange(1, Shpi::kMaxItem);
    m_count->setValue(100);
    m_byLast = new QRadioButton(QStringLiteral("Последний ШПИ"), box);
    m_byLast->setObjectName(QStringLiteral("byLastRadio"));
    m_last = new QLineEdit(box);
    m_last->setObjectName(QStringLiteral("lastEdit"));
    m_last->setValidator(digits);
    grid->addWidget(new QLabel(QStringLiteral("Первый ШПИ"), box), 0, 0);
    grid->addWidget(m_first, 0, 1);
    grid->addWidget(m_byCount, 1, 0);
    grid->addWidget(m_count, 1, 1);
    grid->addWidget(m_byLast, 2, 0);
    grid->addWidget(m_last, 2, 1);
    layout->addWidget(box);
    // toggled fires both when this button is checked and when it is unchecked, so this one
    // connection also covers choosing "Последний ШПИ".
    connect(m_byCount, &QRadioButton::toggled, this, [this] { updateCountMode(); });
    // Called once by hand because setChecked above ran before the connection, leaving the
    // last-identifier field enabled until now.
    updateCountMode();

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Добавить"), this);
    add->setObjectName(QStringLiteral("addButton"));
    auto* remove = new QPushButton(QStringLiteral("Удалить"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setToolTip(QStringLiteral("Удалить диапазон, из которого ещё не выдано ни одного ШПИ"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] { runGuarded(this, [this] { addRange(); }); });
    connect(remove, &QPushButton::clicked, this,
            [this] { runGuarded(this, [this] { removeUnusedRange(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormShpi::updateCountMode()
{
    m_count->setEnabled(m_byCount->isChecked());
    m_last->setEnabled(!m_byCount->isChecked());
}

void TFormShpi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, so the reload and the low-stock notice happen only when the program shows the
    // dialog.
    if (event->spontaneous())
        return;
    runGuarded(this, [this] {
        reload();
        const int left = m_store.remaining();
        // With lowStock 50 and 49 left, the notice appears; with exactly 50 it does not.
        if (left < m_lowStock)
            Prompter::instance().information(
                this, QStringLiteral("Осталось идентификаторов ШПИ: %1. Добавьте новый диапазон, "
                                     "полученный в отделении связи.")
                          .arg(left));
    });
}

void TFormShpi::reload()
{
    m_model->setRanges(m_store.ranges());
    const int left = m_store.remaining();
    m_remaining->setText(QStringLiteral("Осталось идентификаторов: %1").arg(left));
    m_remaining->setStyleSheet(
        left < m_lowStock ? QStringLiteral("color: #C00000; font-weight: bold") : QString());
}

void TFormShpi::addRange()
{
    // "1234 5678" becomes "12345678" before the store checks it.
    const QString first = QString(m_first->text()).remove(QLatin1Char(' '));
    try {
        if (m_byCount->isChecked())
            m_store.addRange(first, m_count->value(), m_today());
        else
            m_store.addRange(first, QString(m_last->text()).remove(QLatin1Char(' ')), m_today());
    } catch (const DataError& e) {
        Prompter::instance().information(this, e.message());
        return;
    }
    // The fields are cleared only after the store accepted the range; a refused entry stays for
    // correction.
    m_first->clear();
    m_last->clear();
    reload();
}

void TFormShpi::removeUnusedRange()
{
    const QModelIndex current = m_view->currentIndex();
    // With nothing selected, the dialog asks for a choice instead of touching the store.
    if (!current.isValid()) {
        Prompter::instance().information(this, QStringLiteral("Выберите диапазон в списке."));
        return;
    }
    const ShpiRange range = m_model->range(current.row());
    if (!Prompter::instance().confirm(
            this, QStringLiteral("Удалить диапазон %1 – %2?").arg(range.first, range.last())))
        return;
    try {
        // The store refuses a range from which any identifier was issued; its message is shown and
        // the table stays as it was.
        m_store.removeUnusedRange(range.kod);
    } catch (const DataError& e) {
        Prompter::instance().information(this, e.message());
        return;
    }
    reload();
}
