/*
 * Runs the postal-form menu commands. Each command picks its form, narrows the recipient cursor to
 * that form's mark, and asks and warns through the Prompter. It then hands the printing to
 * PostFormPrinting. The work runs inside runGuarded, and a print error is shown only after that
 * returns.
 */
#include "postforms/postformcommands.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "postforms/postformprinting.h"

namespace {

// Per-form messages, stored as UTF-8 literals and turned into QString with fromUtf8 where they are
// shown.
struct FormTexts
{
    const char* nobodySelected;
    const char* loadPaper;
};

FormTexts textsOf(PostForm form)
{
    switch (form) {
    case PostForm::Register:
        return {"Для формы реестра не выбрано ни одного получателя!",
                "Загрузите в лоток листы А4!"};
    case PostForm::Notification:
        return {"Для бланка уведомления не выбрано ни одного получателя!",
                "Загрузите в лоток листы А4!!"};
    case PostForm::Inventory:
        return {"Для формы описи не выбрано ни одного получателя", "Загрузите в лоток листы А4!"};
    }
    // Reached only for a value outside the three forms.
    return {"", ""};
}

} // namespace

PostFormCommands::PostFormCommands(TDM* dm, PostFormPrinting* printing, QWidget* window,
                                   std::function<void()> clearSearch, QObject* parent)
    : QObject(parent), m_dm(dm), m_printing(printing), m_window(window),
      m_clearSearch(std::move(clearSearch))
{}

QString PostFormCommands::question()
{
    return QStringLiteral("Печатать почтовые формы ?");
}

void PostFormCommands::N112Click()
{
    run(PostForm::Register);
}

void PostFormCommands::N1Click()
{
    run(PostForm::Notification);
}

void PostFormCommands::N2Click()
{
    run(PostForm::Inventory);
}

bool PostFormCommands::print(PostForm form, QString* error)
{
    switch (form) {
    case PostForm::Register:
        return m_printing->printRegister(m_window, error);
    case PostForm::Notification:
        return m_printing->printNotifications(m_window, error);
    case PostForm::Inventory:
        return m_printing->printInventory(m_window, error);
    }
    return false;
}

void PostFormCommands::run(PostForm form)
{
    const FormTexts texts = textsOf(form);
    Prompter& prompter = Prompter::instance();
    QString printError;
    const bool ran = runGuarded(m_window, [&] {
        // Only the register starts from the whole list: the blanks' commands keep the search.
        if (form == PostForm::Register && m_clearSearch)
            m_clearSearch();
        Cursor& klient = *m_dm->Klient();
        klient.setFilter(postFormFilter(form));
        klient.setFiltered(true);
        // With nobody marked, the filter is dropped so the whole list shows again. Declining the
        // question below instead leaves the list narrowed.
        if (klient.recordCount() == 0) {
            prompter.information(m_window, QString::fromUtf8(texts.nobodySelected));
            klient.setFilter(QString());
            klient.setFiltered(false);
            return;
        }
        if (!prompter.confirm(m_window, question()))
            return;
        prompter.information(m_window, QString::fromUtf8(texts.loadPaper));
        print(form, &printError);
    });
    // printError stays empty when nobody is marked, the question is declined or the fit check goes
    // back, so only a print failure reaches the error box.
    if (ran && !printError.isEmpty())
        prompter.error(m_window, printError);
}
