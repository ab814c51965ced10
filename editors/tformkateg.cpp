/*
 * Builds the fixed-size groups dialog over the groups cursor: a keyboard-editable grid showing the
 * Name column, a line edit bound to the same field, and add, delete and save-and-close picture
 * buttons. Grid and editor share the cursor, so the row the grid shows as current is the one the
 * editor changes. Each button runs its cursor call inside runGuarded, which reports a failure, and
 * the following step, such as moving focus or closing, happens only when the guarded call returned
 * true.
 */
#include "editors/tformkateg.h"

#include "controls/cursorgridview.h"
#include "controls/cursortablemodel.h"
#include "controls/dialoglook.h"
#include "controls/fieldbinding.h"
#include "data/cursor.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"

#include <QLineEdit>
#include <QToolButton>

TFormKateg::TFormKateg(Cursor* kateg, QWidget* parent) : QDialog(parent), m_kateg(kateg)
{
    setObjectName(QStringLiteral("FormKateg"));
    setWindowTitle(QStringLiteral("Группы"));
    DialogLook::makeFixedDialog(this, 348, 324);
    DialogLook::fillBackground(this, DialogLook::kBackground);

    auto* model = new CursorTableModel(
        kateg, {{QStringLiteral("Name"), QStringLiteral("Получатель"), 325}}, this);
    m_grid = new CursorGridView(model, this);
    m_grid->setObjectName(QStringLiteral("sDBGrid1"));
    m_grid->setGeometry(0, 0, 348, 233);
    m_grid->setKeyboardEditing(true);

    DialogLook::label(this, QStringLiteral("Наименование"), 24, 242);
    m_name =
        FieldBinding::line(this, kateg, QStringLiteral("Name"), QStringLiteral("sDBEditName"), 100);
    m_name->setGeometry(113, 239, 224, 21);

    auto* add =
        DialogLook::pictureButton(this, QStringLiteral("sButton2"), QStringLiteral("add.svg"),
                                  QStringLiteral("Добавить"), 11, 273);
    auto* remove =
        DialogLook::pictureButton(this, QStringLiteral("sButton1"), QStringLiteral("delete.svg"),
                                  QStringLiteral("Удалить"), 58, 273);
    auto* save =
        DialogLook::pictureButton(this, QStringLiteral("sButton4"), QStringLiteral("save.svg"),
                                  QStringLiteral("сохранить и выйти"), 297, 273);
    connect(add, &QToolButton::clicked, this, &TFormKateg::sButton2Click);
    connect(remove, &QToolButton::clicked, this, &TFormKateg::sButton1Click);
    connect(save, &QToolButton::clicked, this, &TFormKateg::sButton4Click);
}

void TFormKateg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done on every show, since the same dialog object can be shown again: it is centred anew and
    // the grid scrolls to the cursor's current row.
    DialogLook::centreOnScreen(this);
    m_grid->showCurrent();
}

void TFormKateg::sButton2Click()
{
    // Focus moves to the name editor only after the new row was inserted.
    if (runGuarded(this, [this] { m_kateg->insert(); }))
        m_name->setFocus();
}

void TFormKateg::sButton1Click()
{
    runGuarded(this, [this] {
        // An empty table gets a message instead of a remove call.
        if (m_kateg->recordCount() == 0) {
            Prompter::instance().information(this, QStringLiteral("Категории нет для удаления!"));
            return;
        }
        if (Prompter::instance().confirm(this, QStringLiteral("Удалить категорию ?,") +
                                                   QLatin1Char('\n') +
                                                   QStringLiteral("Вы уверены?")))
            m_kateg->remove();
    });
}

void TFormKateg::sButton4Click()
{
    // The table is refreshed before closing; a failed refresh leaves the dialog open.
    if (runGuarded(this, [this] { m_kateg->refresh(); }))
        accept();
}
