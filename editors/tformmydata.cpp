/*
 * Builds the fixed-size senders dialog over the senders cursor: a grid of name, index, address and
 * note columns above a panel of editors bound to the same fields, a clickable square with its
 * label for the default-sender mark, and add, delete and save-and-close buttons. The square shows
 * the current row's Mettxt text, and loadMark refreshes it on each cursor signal that can change
 * the row or its values. Clicking either the square or its label toggles the mark through
 * DefaultSender. Every cursor action runs inside runGuarded, and moving focus or closing follows
 * only a successful call.
 */
#include "editors/tformmydata.h"

#include "controls/clickablelabel.h"
#include "controls/cursorgridview.h"
#include "controls/cursortablemodel.h"
#include "controls/dialoglook.h"
#include "controls/fieldbinding.h"
#include "data/cursor.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "recipients/defaultsender.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
const QColor kSilver{0xC0, 0xC0, 0xC0};
} // namespace

TFormMyData::TFormMyData(Cursor* myData, QWidget* parent) : QDialog(parent), m_myData(myData)
{
    setObjectName(QStringLiteral("FormMyData"));
    setWindowTitle(QStringLiteral("Мои данные"));
    DialogLook::makeFixedDialog(this, 794, 458);
    DialogLook::fillBackground(this, kSilver);

    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment centre = Qt::AlignHCenter;
    // Each entry names a field, its header and a column width, followed by two alignments.
    auto* model = new CursorTableModel(
        myData,
        {{QStringLiteral("Name"), QStringLiteral("Отправитель"), 300, left, left},
         {QStringLiteral("IndexPost"), QStringLiteral("Индекс"), 55, centre, left},
         {QStringLiteral("Adres"), QStringLiteral("Адрес"), 300, left, left},
         {QStringLiteral("Prm"), QStringLiteral("Примечание"), 120, left, centre}},
        this);
    m_grid = new CursorGridView(model, this);
    m_grid->setObjectName(QStringLiteral("sDBGrid1"));
    m_grid->setGeometry(0, 0, 794, 277);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setGeometry(0, 277, 794, 181);
    DialogLook::fillBackground(panel, DialogLook::kBackground);

    DialogLook::label(panel, QStringLiteral("Отправитель"), 19, 18);
    m_name =
        FieldBinding::memo(panel, myData, QStringLiteral("Name"), QStringLiteral("sDBMemoName"));
    m_name->setGeometry(19, 34, 305, 40);
    DialogLook::label(panel, QStringLiteral("Адрес"), 420, 18);
    auto* adres =
        FieldBinding::memo(panel, myData, QStringLiteral("Adres"), QStringLiteral("sDBMemoAdres"));
    adres->setGeometry(420, 34, 358, 40);
    DialogLook::label(panel, QStringLiteral("Примечание"), 19, 81);
    auto* prm =
        FieldBinding::memo(panel, myData, QStringLiteral("Prm"), QStringLiteral("sDBMemoPrm"));
    prm->setGeometry(19, 97, 305, 36);

    auto* indexLabel = DialogLook::label(panel, QStringLiteral("Индекс"), 0, 88);
    // The label is right-aligned to end 6 px before the index editor at x 464: a label 40 px wide
    // is moved to x 418.
    indexLabel->move(464 - 6 - indexLabel->width(), 88);
    auto* index = FieldBinding::line(panel, myData, QStringLiteral("IndexPost"),
                                     QStringLiteral("sDBEditIndex"), 6);
    index->setGeometry(464, 85, 82, 21);

    m_square = new ClickableLabel(panel);
    m_square->setObjectName(QStringLiteral("Shape1"));
    m_square->setGeometry(564, 85, 21, 20);
    m_square->setAlignment(Qt::AlignCenter);
    m_square->setStyleSheet(QStringLiteral("background: white; border: 1px solid black;"
                                           "color: black; font: bold 13px \"Tahoma\";"));
    m_square->setCursor(Qt::PointingHandCursor);
    // The square reacts to the mouse release and the label to a click; both end in toggleDefault.
    connect(m_square, &ClickableLabel::released, this, &TFormMyData::Shape1MouseUp);
    auto* defaultLabel = new ClickableLabel(QStringLiteral("Отправитель по умолчанию"), panel);
    defaultLabel->setObjectName(QStringLiteral("sLabel1"));
    defaultLabel->adjustSize();
    defaultLabel->move(591, 88);
    defaultLabel->setCursor(Qt::PointingHandCursor);
    connect(defaultLabel, &ClickableLabel::clicked, this, &TFormMyData::sLabel1Click);
    // Any of these signals can change the current row or its values, so each one redraws the mark.
    for (auto signal : {&Cursor::currentChanged, &Cursor::rowsReset, &Cursor::fieldChanged,
                        &Cursor::stateChanged})
        connect(myData, signal, this, &TFormMyData::loadMark);
    // Shows the mark of the row current at construction.
    loadMark();

    auto* add =
        DialogLook::pictureButton(panel, QStringLiteral("sButton4"), QStringLiteral("add.svg"),
                                  QStringLiteral("Добавить"), 421, 127);
    auto* remove =
        DialogLook::pictureButton(panel, QStringLiteral("sButton2"), QStringLiteral("delete.svg"),
                                  QStringLiteral("Удалить"), 474, 127);
    auto* save =
        DialogLook::pictureButton(panel, QStringLiteral("sButton1"), QStringLiteral("save.svg"),
                                  QStringLiteral("сохранить и выйти"), 738, 127);
    connect(add, &QToolButton::clicked, this, &TFormMyData::sButton4Click);
    connect(remove, &QToolButton::clicked, this, &TFormMyData::sButton2Click);
    connect(save, &QToolButton::clicked, this, &TFormMyData::sButton1Click);

    // Tab goes from the grid to the index, then name, address and note, then the buttons, not in
    // the panel's left-to-right layout.
    setTabOrder(m_grid, index);
    setTabOrder(index, m_name);
    setTabOrder(m_name, adres);
    setTabOrder(adres, prm);
    setTabOrder(prm, add);
    setTabOrder(add, remove);
    setTabOrder(remove, save);
}

void TFormMyData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DialogLook::centreOnScreen(this);
    m_grid->showCurrent();
    // Each show puts focus on the grid, so the keys move between senders at once.
    m_grid->setFocus();
}

void TFormMyData::loadMark()
{
    // A closed cursor leaves the square empty.
    m_square->setText(m_myData->isOpen() ? m_myData->text(QStringLiteral("Mettxt")) : QString());
}

void TFormMyData::sButton4Click()
{
    if (runGuarded(this, [this] { m_myData->insert(); }))
        m_name->setFocus();
}

void TFormMyData::sButton2Click()
{
    runGuarded(this, [this] {
        const int count = m_myData->recordCount();
        if (count == 0) {
            Prompter::instance().information(this,
                                             QStringLiteral("Отправителей нет для удаления!"));
            return;
        }
        // With one row left the dialog refuses, so it never removes the only remaining sender.
        if (count == 1) {
            Prompter::instance().information(
                this, QStringLiteral("Последнего отправителя удалять нельзя!"));
            return;
        }
        if (Prompter::instance().confirm(this, QStringLiteral("Удалить отправителя?  ")))
            m_myData->remove();
    });
}

void TFormMyData::sButton1Click()
{
    // The table is refreshed before closing; a failed refresh leaves the dialog open.
    if (runGuarded(this, [this] { m_myData->refresh(); }))
        accept();
}

void TFormMyData::Shape1MouseUp()
{
    toggleDefault();
}

void TFormMyData::sLabel1Click()
{
    toggleDefault();
}

void TFormMyData::toggleDefault()
{
    // The toggle runs inside runGuarded so a failing cursor is reported; the square follows
    // through the cursor signals connected to loadMark.
    runGuarded(this, [this] { DefaultSender::toggle(*m_myData); });
}
