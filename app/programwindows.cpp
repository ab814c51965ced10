/*
 * Builds the main window, data module, printer, report windows and command objects in one order,
 * and binds menu command names to them through the main window's CommandMap. Each wire step makes
 * its command object and registers lambdas that hold a raw pointer to it; this object keeps the
 * owning pointer. Later steps use what earlier ones made: wireEnvelopes needs m_addressBook,
 * m_postForms and m_templates, and wireTracking needs m_envelopes, m_reestr and m_zakaz.
 * Reordering the constructor would leave those steps working on null pointers.
 */
#include "app/programwindows.h"

#include "app/commandmap.h"
#include "app/postformprinteradapter.h"
#include "app/templateenvelopesadapter.h"
#include "app/tformpoka.h"
#include "app/tformvozaziz.h"
#include "data/database.h"
#include "data/dataerror.h"
#include "data/serverchangelistener.h"
#include "data/tdm.h"
#include "designer/templateoperations.h"
#include "editors/addressbookcommands.h"
#include "envelopes/envelopeprinting.h"
#include "envelopes/envelopeshpibox.h"
#include "envelopes/tformvibor.h"
#include "exchange/exchangecommands.h"
#include "online/onlineservices.h"
#include "platform/prompter.h"
#include "postforms/postformcommands.h"
#include "postforms/postformprinting.h"
#include "postforms/postformshpiplaces.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "printing/applicationprinter.h"
#include "printlog/tformzhurnal.h"
#include "tracking/shpiprinting.h"
#include "tracking/shpisettings.h"
#include "tracking/shpistore.h"
#include "tracking/tformshpi.h"

#include <QDir>

// Delegates with the db subfolder of the current folder, with the folder path trimmed; the other
// constructor does all the work.
ProgramWindows::ProgramWindows()
    : ProgramWindows(Database(QDir(QDir::currentPath().trimmed()).filePath(QStringLiteral("db"))))
{}

ProgramWindows::ProgramWindows(const Database& database)
{
    m_main = std::make_unique<TFormVozaziz>();
    m_main->FormCreate();

    m_dm = std::make_unique<TDM>();
    const QString folder = QDir::currentPath().trimmed();
    // The data module gets the database before the main window is given the module, and before any
    // command object below is handed m_dm.
    m_dm->DataModuleCreate(database);
    m_main->setDataModule(m_dm.get());

    // Made early because wireEnvelopes later hands this object's N7Click to the envelope type
    // dialog.
    m_addressBook = std::make_unique<AddressBookCommands>(m_dm.get(), m_main.get());
    wireAddressBook();
    wireOnline();

    m_printer = std::make_unique<ApplicationPrinter>();
    m_printer->setCalibrationFile(QDir(folder).filePath(QStringLiteral("marvento.ini")));
    // Report windows: made once, never shown; they only carry their reports.
    m_reestr = std::make_unique<TFormReestr>();
    m_zakaz = std::make_unique<TFormZakaz>();
    m_opis = std::make_unique<TFormOpis>();
    // PostFormPrinting is given references to the three report windows, the data module and the
    // printer, so all five are made first.
    m_postForms =
        std::make_unique<PostFormPrinting>(*m_reestr, *m_zakaz, *m_opis, *m_dm, *m_printer);
    wirePostForms();

    m_templates = std::make_unique<TemplateOperations>(*m_dm, *m_printer, folder);
    wireTemplates();
    // wireEnvelopes comes after wirePostForms and the template step because it wraps m_postForms
    // and m_templates in adapters.
    wireEnvelopes();

    wireExchange(folder);
    // wireTracking must follow wireEnvelopes: it adds identifier places to the envelope output and
    // sets them on the print run.
    wireTracking(folder);
    wireServerChanges();

    m_poka = std::make_unique<TFormPoka>();
    m_poka->FormCreate(QDir::currentPath());
    m_main->setFarewell(m_poka.get());
}

// Defaulted here, where every owned type is complete, so each unique_ptr can delete what it holds.
ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::wireExchange(const QString& baseFolder)
{
    m_exchange = std::make_unique<ExchangeCommands>(m_dm.get(), m_main.get(),
                                                    m_main->sProgressBar1(), baseFolder);
    ExchangeCommands* exchange = m_exchange.get();
    CommandMap* commands = m_main->commandMap();
    // The map stores only the lambda, and the lambda stores only the pointer, so m_exchange must
    // outlive every call made through these names.
    commands->wire(QStringLiteral("N3Click"), [exchange] { exchange->N3Click(); });
    commands->wire(QStringLiteral("N45Click"), [exchange] { exchange->N45Click(); });
}

void ProgramWindows::wireEnvelopes()
{
    TFormVozaziz* main = m_main.get();
    // The print run's two follow-up actions call back into main window handlers.
    PrintRun::Actions actions;
    actions.clearSearch = [main] { main->sBitBtnFilterClearClick(); };
    actions.clearAllMarks = [main] { main->sBitBtn8Click(); };
    m_envelopes = std::make_unique<EnvelopePrinting>(*m_dm, main->envelopeChoice, *m_printer,
                                                     main->baseFolder(), actions, main);
    AddressBookCommands* book = m_addressBook.get();
    // The envelope type dialog's sender button runs the same N7Click the menu is wired to.
    m_envelopes->FormVibor()->setSenderDialog([book] { book->N7Click(); });
    // Adapters are kept as members because EnvelopePrinting is given only raw pointers to them.
    m_postFormPrinter = std::make_unique<PostFormPrinterAdapter>(*m_postForms);
    m_envelopes->setPostForms(m_postFormPrinter.get());
    m_templateEnvelopes = std::make_unique<TemplateEnvelopesAdapter>(*m_templates);
    m_envelopes->setTemplates(m_templateEnvelopes.get());
    EnvelopePrinting* envelopes = m_envelopes.get();
    main->commandMap()->wire(QStringLiteral("sBitBtn5Click"),
                             [envelopes] { envelopes->sBitBtn5Click(); });
}

void ProgramWindows::wireAddressBook()
{
    AddressBookCommands* book = m_addressBook.get();
    CommandMap* commands = m_main->commandMap();
    commands->wire(QStringLiteral("sBitBtn1Click"), [book] { book->sBitBtn1Click(); });
    commands->wire(QStringLiteral("N35Click"), [book] { book->N35Click(); });
    commands->wire(QStringLiteral("N33Click"), [book] { book->N33Click(); });
    commands->wire(QStringLiteral("N27Click"), [book] { book->N27Click(); });
    commands->wire(QStringLiteral("N7Click"), [book] { book->N7Click(); });
    // Title changes from the address book go straight to the main window's setWindowTitle.
    QObject::connect(book, &AddressBookCommands::mainCaptionChanged, m_main.get(),
                     &QWidget::setWindowTitle);
    m_main->setSenderPrompt([book] { book->promptForSenderIfIncomplete(); });
}

void ProgramWindows::wireOnline()
{
    TFormVozaziz* main = m_main.get();
    // FeedWindow bundles the main window's timers, labels, memo, base folder and a loader for the
    // info text, so OnlineServices is handed these pieces rather than the window class.
    FeedWindow window;
    window.window = main;
    window.baseFolder = main->baseFolder();
    window.Timer1 = main->Timer1();
    window.Timer2 = main->Timer2();
    window.sLabelInfo = main->sLabelInfo();
    window.footerCaption = main->footerCaption();
    window.Memo1 = main->Memo1();
    window.metftp = &main->metftp;
    window.info = &main->info;
    window.loadInfoText = [main] { return main->loadInfoText(); };
    // Held as a raw pointer; the member's note says the main window owns it, so no unique_ptr here
    // may own it as well.
    m_online = new OnlineServices(m_dm.get(), window, main);
    OnlineServices* online = m_online;
    CommandMap* commands = main->commandMap();
    commands->wire(QStringLiteral("N4Click"), [online] { online->N4Click(); });
    commands->wire(QStringLiteral("N39Click"), [online] { online->N39Click(); });
}

void ProgramWindows::wirePostForms()
{
    TFormVozaziz* main = m_main.get();
    // The post form commands get the same filter-clearing handler as the envelope print run.
    m_postFormCommands = std::make_unique<PostFormCommands>(
        m_dm.get(), m_postForms.get(), main, [main] { main->sBitBtnFilterClearClick(); });
    PostFormCommands* forms = m_postFormCommands.get();
    CommandMap* commands = main->commandMap();
    commands->wire(QStringLiteral("N112Click"), [forms] { forms->N112Click(); });
    commands->wire(QStringLiteral("N1Click"), [forms] { forms->N1Click(); });
    commands->wire(QStringLiteral("N2Click"), [forms] { forms->N2Click(); });
}

void ProgramWindows::wireTemplates()
{
    TemplateOperations* templates = m_templates.get();
    QWidget* window = m_main.get();
    // "Дизайнер конвертов" and toolbar picture 5: the first template of the base folder.
    m_main->commandMap()->wire(QStringLiteral("N8Click"),
                               [templates, window] { templates->designFirst(window); });
}

void ProgramWindows::wireTracking(const QString& baseFolder)
{
    TFormVozaziz* main = m_main.get();
    CommandMap* commands = main->commandMap();
    // The journal shares the register window and printer with the post forms and is given the
    // database directly.
    m_formZhurnal = std::make_unique<TFormZhurnal>(baseFolder, *m_reestr, *m_printer, main);
    TFormZhurnal* zhurnal = m_formZhurnal.get();
    zhurnal->setDatabase(m_dm->database());
    commands->wire(QStringLiteral("NZhurnalClick"), [zhurnal] { zhurnal->exec(); });

    QString problem;
    try {
        m_shpiStore = std::make_unique<ShpiStore>(m_dm->database());
    } catch (const DataError& e) {
        // The rest of the program works without identifiers; the user is told at start, and
        // a print that asks for them is refused with the reason.
        problem = e.message();
    }
    // Read before the branch, though only the path with a store uses settings.lowStock().
    const ShpiSettings settings(baseFolder);
    // ShpiPrinting is made on both paths, with the store or with the error text, so the lines
    // below can dereference m_shpiPrinting either way.
    m_shpiPrinting = m_shpiStore ? std::make_unique<ShpiPrinting>(*m_shpiStore, baseFolder)
                                 : std::make_unique<ShpiPrinting>(problem, baseFolder);
    EnvelopeShpiBox::addPlaces(*m_shpiPrinting, m_envelopes->output());
    PostFormShpiPlaces::addPlaces(*m_shpiPrinting, *m_reestr, *m_zakaz);
    m_envelopes->printRun().setShpi(m_shpiPrinting.get());
    // The envelope choice starts with the identifier box matching the printing's enabled state,
    // and the dialog's toggle feeds back into setEnabled.
    main->envelopeChoice.printShpi = m_shpiPrinting->enabled();
    ShpiPrinting* shpi = m_shpiPrinting.get();
    m_envelopes->FormVibor()->setPrintShpiChanged([shpi](bool on) { shpi->setEnabled(on); });
    if (!m_shpiStore) {
        // Without a db folder the table message at start already says all there is to say.
        if (QDir(m_dm->databaseFolder()).exists())
            main->addStartWarning(m_shpiPrinting->startWarning());
        // Without a store the menu command throws the open error each time it is chosen; problem
        // is captured by value, and m_formShpi stays null.
        commands->wire(QStringLiteral("NShpiClick"), [problem] { throw DataError(problem); });
        return;
    }

    m_formShpi = std::make_unique<TFormShpi>(*m_shpiStore, settings.lowStock(), main);
    TFormShpi* ranges = m_formShpi.get();
    commands->wire(QStringLiteral("NShpiClick"), [ranges] { ranges->exec(); });
}

// The clerk is told when other seats' changes stop reaching the list, so that nobody works on
// from a list that is no longer kept current without knowing it.
void ProgramWindows::wireServerChanges()
{
    // Only a PostgreSQL database is watched; other engines return at once.
    if (m_dm->database().engine() != Database::Engine::PostgreSql)
        return;
    static const QString later = QStringLiteral(
        "Изменения, сделанные на других рабочих местах, будут видны в списке только после "
        "перезапуска программы.");
    ServerChangeListener* listener = m_dm->serverChanges();
    // A null listener means listening never started: the user is told once, at start, with the
    // data module's reason.
    if (!listener) {
        Prompter::instance().information(m_main.get(),
                                         m_dm->serverChangesProblem() + u'\n' + later);
        return;
    }
    // Later failures arrive through the failed signal and are shown as errors; the main window is
    // the connection context, so the slot goes away with it.
    QObject::connect(listener, &ServerChangeListener::failed, m_main.get(),
                     [this](const QString& problem) {
                         Prompter::instance().error(m_main.get(), problem + u'\n' + later);
                     });
}
