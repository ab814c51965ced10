#include "app/programwindows.h"

#include "app/commandmap.h"
#include "app/tformpoka.h"
#include "app/tformvozaziz.h"
#include "data/tdm.h"
#include "editors/addressbookcommands.h"
#include "platform/report/applicationprinter.h"
#include "templates/templateoperations.h"

#include <QDir>
#include <QFileDialog>

ProgramWindows::ProgramWindows()
{
    m_main = std::make_unique<TFormVozaziz>();
    m_main->FormCreate();

    m_dm = std::make_unique<TDM>();
    const QString folder = QDir::currentPath().trimmed();
    m_main->importDialog()->setDirectory(folder);
    m_dm->DataModuleCreate(folder);
    m_main->setDataModule(m_dm.get());

    m_addressBook = std::make_unique<AddressBookCommands>(m_dm.get(), m_main.get());
    wireAddressBook();

    m_printer = std::make_unique<ApplicationPrinter>();
    m_templates = std::make_unique<TemplateOperations>(*m_dm, *m_printer, folder);
    wireTemplates();

    m_poka = std::make_unique<TFormPoka>();
    m_poka->FormCreate(QDir::currentPath());
    m_main->setFarewell(m_poka.get());
}

ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::wireAddressBook()
{
    AddressBookCommands* book = m_addressBook.get();
    CommandMap* commands = m_main->commandMap();
    commands->wire(QStringLiteral("sBitBtn1Click"), [book] { book->sBitBtn1Click(); });
    commands->wire(QStringLiteral("N35Click"), [book] { book->N35Click(); });
    commands->wire(QStringLiteral("N33Click"), [book] { book->N33Click(); });
    commands->wire(QStringLiteral("N27Click"), [book] { book->N27Click(); });
    commands->wire(QStringLiteral("N7Click"), [book] { book->N7Click(); });
    QObject::connect(book, &AddressBookCommands::mainCaptionChanged, m_main.get(),
                     &QWidget::setWindowTitle);
    m_main->setSenderPrompt([book] { book->promptForSenderIfIncomplete(); });
}

void ProgramWindows::wireTemplates()
{
    TemplateOperations* templates = m_templates.get();
    QWidget* window = m_main.get();
    // "Дизайнер конвертов" and toolbar picture 5: the first template of the base folder.
    m_main->commandMap()->wire(QStringLiteral("N8Click"),
                               [templates, window] { templates->designFirst(window); });
}
