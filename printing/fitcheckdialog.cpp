#include "printing/fitcheckdialog.h"

#include "report/fitproblems.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Characters of a name its hint shows at most: a name can be any length.
constexpr qsizetype kHintLength = 300;
} // namespace

FitCheckDialog::FitCheckDialog(const FitProblems& problems, const QString& printout,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FitCheckDialog"));
    setWindowTitle(QStringLiteral("Текст не помещается"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("На %1 не всё помещается в свои поля: лишнее будет обрезано или закроет "
                       "соседний текст.")
            .arg(printout),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("listProblems"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {QStringLiteral("Чей текст"), QStringLiteral("Индекс"), QStringLiteral("Что не так")});
    for (const FitProblem& problem : problems.list()) {
        auto* item = new QTreeWidgetItem(list);
        const QString who =
            (problem.sender ? QStringLiteral("Отправитель: ") : QString()) + problem.name;
        item->setText(0, who);
        // The cell shows what fits; the hint shows the rest of a name of reasonable length.
        item->setToolTip(0, who.size() > kHintLength ? who.left(kHintLength) + QChar(0x2026) : who);
        item->setText(1, problem.index);
        item->setText(2, problem.texts.join(QStringLiteral("; ")));
    }
    // A long name must not push the index and the reason out of view: the name takes the
    // room they leave and is cut with "…".
    list->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = list->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list->setMinimumSize(640, 220);
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(this);
    const auto add = [&](const QString& text, const char* name, Decision decision,
                         QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(text, role);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [this, decision] {
            m_decision = decision;
            decision == Decision::GoBack ? reject() : accept();
        });
        return button;
    };
    QPushButton* back = add(QStringLiteral("Вернуться"), "buttonGoBack", Decision::GoBack,
                            QDialogButtonBox::RejectRole);
    add(QStringLiteral("Печатать как есть"), "buttonAsIs", Decision::PrintAsIs,
        QDialogButtonBox::AcceptRole);
    add(QStringLiteral("Печатать мельче"), "buttonSmaller", Decision::PrintSmaller,
        QDialogButtonBox::AcceptRole);
    back->setDefault(true);
    layout->addWidget(buttons);
}

FitCheckDialog::Decision FitCheckDialog::ask(const FitProblems& problems, const QString& printout,
                                             QWidget* parent)
{
    FitCheckDialog dialog(problems, printout, parent);
    dialog.exec();
    return dialog.decision(); // closing the window counts as going back
}
