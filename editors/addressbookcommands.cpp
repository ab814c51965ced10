#include "editors/addressbookcommands.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "editors/tformkateg.h"
#include "editors/tformmydata.h"
#include "editors/tformpoluch.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "recipients/defaultsender.h"

AddressBookCommands::AddressBookCommands(TDM* dm, QWidget* window, QObject* parent)
    : QObject(parent), m_dm(dm), m_window(window)
{
    // Created in the program's start-up order: editor, groups, senders.
    m_kateg = new TFormKateg(dm->Kateg(), window);
    m_poluch = new TFormPoluch(dm->Klient(), dm->Kateg(), m_kateg, window);
    m_myData = new TFormMyData(dm->MyData(), window);
}

AddressBookCommands::~AddressBookCommands() = default;

QString AddressBookCommands::mainCaption()
{
    return QStringLiteral("Marvento – программа для легкой печати конвертов");
}

QString AddressBookCommands::senderPromptCaption()
{
    return QStringLiteral("Введите данные отправителя, они будут отображаться в поле «От кого»");
}

bool AddressBookCommands::recipientsHaveRows()
{
    // A closed table throws here, so the command reports it instead of doing nothing.
    return m_dm->Klient()->recordCount() > 0;
}

void AddressBookCommands::sBitBtn1Click()
{
    if (runGuarded(m_window, [this] { m_dm->Klient()->insert(); }))
        m_poluch->exec();
}

void AddressBookCommands::N35Click()
{
    bool show = false;
    runGuarded(m_window, [&] { show = recipientsHaveRows(); });
    if (show)
        m_poluch->exec();
}

void AddressBookCommands::DBCtrlGrid1DblClick()
{
    N35Click();
}

void AddressBookCommands::N33Click()
{
    runGuarded(m_window, [this] {
        if (!recipientsHaveRows()) {
            Prompter::instance().information(m_window,
                                             QStringLiteral("Получателей нет для удаления!"));
            return;
        }
        if (!Prompter::instance().confirm(m_window, QStringLiteral("Удалить получателя? ")))
            return;
        // The recipient and its print log go together or not at all.
        m_dm->deleteKlientWithLog();
    });
}

void AddressBookCommands::N27Click()
{
    m_kateg->exec();
}

void AddressBookCommands::N7Click()
{
    m_myData->exec();
    runGuarded(m_window, [this] {
        Cursor* myData = m_dm->MyData();
        if (!DefaultSender::moveToDefault(*myData))
            return;
        const QString name = myData->text(QStringLiteral("Name"));
        if (name.trimmed().isEmpty())
            return;
        Q_EMIT mainCaptionChanged(mainCaption() + QStringLiteral(" - ") + name);
    });
}

bool AddressBookCommands::promptForSenderIfIncomplete()
{
    // With the senders table closed the dialog could show nothing; its failure is reported
    // by the commands that need the table.
    const Cursor* myData = m_dm->MyData();
    if (!myData->isOpen() || !DefaultSender::currentIsIncomplete(*myData))
        return false;
    // The caption stays for the rest of the run.
    m_myData->setWindowTitle(senderPromptCaption());
    m_myData->exec();
    return true;
}
