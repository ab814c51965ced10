/*
 * Builds the data module and opens its tables. The constructor makes one Cursor and one DataSource
 * per table and attaches insert rules, calculated fields, a filter, a lookup and a master link.
 * DataModuleCreate binds each cursor to a store from the Database and opens them in a fixed order,
 * stopping at the first failure and keeping it in m_openFailure. Only when every table opened on a
 * PostgreSql database does a ServerChangeListener follow all eight cursors. QueryMax_int finds a
 * cursor by table name and asks its store for the largest key, which the after-insert rules use to
 * number new rows.
 */
#include "data/tdm.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/datafolderpermissions.h"
#include "data/datasource.h"
#include "data/recordrules.h"
#include "data/schema.h"
#include "data/serverchangelistener.h"
#include "data/tablestore.h"

#include <QDir>

#include <array>

TDM::TDM(QObject* parent) : QObject(parent)
{
    m_klient = new Cursor(Schema::klient(), this);
    m_myData = new Cursor(Schema::myData(), this);
    m_kateg = new Cursor(Schema::kateg(), this);
    m_printDay = new Cursor(Schema::printDay(), this);
    m_id = new Cursor(Schema::id(), this);
    m_info = new Cursor(Schema::info(), this);
    m_user = new Cursor(Schema::user(), this);
    m_userName = new Cursor(Schema::userName(), this);
    m_dsKlient = new DataSource(m_klient, this);
    m_dsMyData = new DataSource(m_myData, this);
    m_dsKateg = new DataSource(m_kateg, this);
    m_dsPrintDay = new DataSource(m_printDay, this);
    m_dsId = new DataSource(m_id, this);
    m_dsInfo = new DataSource(m_info, this);
    m_dsUser = new DataSource(m_user, this);
    m_dsUserName = new DataSource(m_userName, this);
    attachRules();
}

TDM::~TDM() = default;

void TDM::attachRules()
{
    // Returns an after-insert rule that writes the largest stored "kod" plus one into the cursor's
    // key field. The table name becomes a QString once, when the rule is made. If the table is
    // unknown or closed, QueryMax_int throws DataError from inside the rule.
    auto keyRule = [this](const char* table) {
        return [this, table = QString::fromLatin1(table)](Cursor& cursor) {
            cursor.setValue(cursor.definition().keyField,
                            QueryMax_int(table, QStringLiteral("kod")));
        };
    };
    // Fields and value found once: an import runs this rule for every row it adds.
    const auto fieldOf = [this](const char* name) {
        return m_klient->fieldIndex(QString::fromLatin1(name));
    };
    // The key index and the four mark indexes are looked up once, here. Each new recipient gets
    // the largest kod plus one and all four marks set to the text "False". For example, with
    // stored kods 1..41 the new row gets 42.
    m_klient->setAfterInsert([this, key = m_klient->fieldIndex(m_klient->definition().keyField),
                              marks = std::array{fieldOf("MetZakaz"), fieldOf("MetPrint"),
                                                 fieldOf("MetOpis"), fieldOf("MetUvedomlenie")},
                              unset = QVariant(QStringLiteral("False"))](Cursor& cursor) {
        cursor.setValue(key, QueryMax_int(QStringLiteral("Klient"), QStringLiteral("kod")));
        for (const int mark : marks)
            cursor.setValue(mark, unset);
    });
    m_myData->setAfterInsert(keyRule("MyData"));
    m_kateg->setAfterInsert(keyRule("Kateg"));
    m_printDay->setAfterInsert(keyRule("PrintDaY"));
    m_info->setAfterInsert(keyRule("info"));

    m_klient->setCalcFields(&RecordRules::KlientCalcFields);
    m_myData->setCalcFields(&RecordRules::MyDataCalcFields);
    // Routed through KlientFilterRecord, so a search test or tag set later takes effect without
    // attaching the filter again.
    m_klient->setFilterCallback([this](const RowRef& row) { return KlientFilterRecord(row); });

    m_printDay->setLookup(QStringLiteral("otkogo"), m_myData, QStringLiteral("KodMyData"),
                          QStringLiteral("Kod"), QStringLiteral("Name"));
    // Makes PrintDaY a detail of Klient, linked through Klient's Kod and PrintDaY's KodKlient.
    m_printDay->setMaster(m_klient, QStringLiteral("Kod"), QStringLiteral("KodKlient"));

    // Any data change on Klient re-emits whether the record panel should be enabled.
    connect(m_dsKlient, &DataSource::dataChange, this, &TDM::DSKlientDataChange);
}

void TDM::DataModuleCreate(const QString& baseFolder)
{
    // The folder is trimmed, and both the settings file and the db folder are resolved beneath it.
    const QDir base(baseFolder.trimmed());
    QString problem;
    const Database database = Database::open(base.filePath(QStringLiteral("marvento.ini")),
                                             base.filePath(QStringLiteral("db")), &problem);
    if (problem.isEmpty()) {
        DataModuleCreate(database);
        return;
    }
    // Nothing is opened, not even the table files the setting did not ask for.
    for (Cursor* cursor :
         {m_user, m_klient, m_userName, m_kateg, m_myData, m_printDay, m_id, m_info})
        cursor->close();
    // The database is kept even when unusable, so databaseFolder() and openFailureLine() can name
    // its folder.
    m_database = database;
    m_openFailure = OpenFailure::unusableDatabase(problem);
}

void TDM::DataModuleCreate(const Database& database)
{
    m_database = database;
    const QString folder = m_database.folder();
    // Clears a failure left by an earlier call, so each call starts fresh.
    m_openFailure.reset();
    // Before any table is opened, so that the journals SQLite makes beside them inherit the
    // tightened mode. A mode that cannot be set is no reason not to start.
    if (m_database.engine() == Database::Engine::TableFiles)
        DataFolderPermissions::tighten(folder);
    // Pairs a cursor with its file name and an optional setup that runs only after a successful
    // open.
    struct Step
    {
        Cursor* cursor;
        const char* fileName;
        std::function<void(Cursor*)> afterOpen;
    };
    // The order matters: a failure ends the loop and leaves every later step closed. user.db is
    // opened twice, once for m_user and once for m_userName.
    const QList<Step> steps = {
        {m_user, "user.db", {}},
        // The list opens at its top: the first row in name order, not the first stored.
        {m_klient, "Klient.DB",
         [](Cursor* c) {
             c->setIndexName(QStringLiteral("Name1"));
             c->first();
         }},
        {m_userName, "user.db", {}},
        {m_kateg, "Kateg.db", [](Cursor* c) { c->setIndexFieldNames(QStringLiteral("Name")); }},
        {m_myData, "MyData.DB", {}},
        {m_printDay, "PrintDaY.DB", [](Cursor* c) { c->setIndexName(QStringLiteral("n")); }},
        {m_id, "id.DB", {}},
        {m_info, "info.DB", {}},
    };
    for (const Step& step : steps) {
        try {
            step.cursor->setStore(
                m_database.openTable(QLatin1String(step.fileName), step.cursor->tableName()));
            step.cursor->open();
            if (step.afterOpen)
                step.afterOpen(step.cursor);
        } catch (const DataError& e) {
            // Start-up goes on: this table and every later one stay closed, and the first
            // showing of the main window names this file.
            step.cursor->close();
            // On table files the failure is classified with the file name and folder. On a server
            // only the table name and the message are kept.
            m_openFailure =
                m_database.engine() == Database::Engine::TableFiles
                    ? OpenFailure::classify(step.cursor->tableName(), QLatin1String(step.fileName),
                                            folder, e.message())
                    : OpenFailure::onServer(step.cursor->tableName(), e.message());
            // Returning here also skips followServerChanges.
            return;
        }
    }
    followServerChanges();
}

void TDM::followServerChanges()
{
    // Drops any earlier listener and problem text before deciding again.
    m_serverChanges.reset();
    m_serverChangesProblem.clear();
    if (m_database.engine() != Database::Engine::PostgreSql)
        return;
    m_serverChanges = ServerChangeListener::open(m_database.settings(), &m_serverChangesProblem);
    if (!m_serverChanges)
        return; // the tables work without it; other seats' changes show at the next start
    for (Cursor* cursor :
         {m_user, m_klient, m_userName, m_kateg, m_myData, m_printDay, m_id, m_info})
        m_serverChanges->follow(cursor);
}

QString TDM::openFailureLine() const
{
    if (m_openFailure)
        return m_openFailure->line();
    return QStringLiteral("Таблицы в папке «%1» не открыты.")
        .arg(QDir::toNativeSeparators(m_database.folder()));
}

Cursor* TDM::cursorForTable(const QString& tableName) const
{
    // The match ignores case. m_userName is not searched, so it can never be the cursor returned.
    for (Cursor* c : {m_klient, m_myData, m_kateg, m_printDay, m_id, m_info, m_user}) {
        if (c->tableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

int TDM::QueryMax_int(const QString& TableName_, const QString& FieldTable_)
{
    // Only the module's own tables can be named, so no outside text reaches the SQL.
    Cursor* cursor = cursorForTable(TableName_);
    if (!cursor)
        throw DataError(QStringLiteral("Таблица не найдена: ") + TableName_);
    if (!cursor->isOpen() || !cursor->store())
        throw DataError(QStringLiteral("Таблица %1 закрыта: ключ не получен").arg(TableName_));
    // With an empty table maxOf gives 0, so the result is 1. The qint64 maximum is narrowed to int
    // before adding one.
    return int(cursor->store()->maxOf(FieldTable_)) + 1;
}

void TDM::deleteKlientWithLog()
{
    // The Cursor removes its current row together with the matching PrintDaY rows.
    m_klient->removeWithDetail(*m_printDay);
}

bool TDM::KlientFilterRecord(const RowRef& row) const
{
    // Every row passes unless the tag is 1 and a search test has been set.
    if (m_tag != 1 || !m_searchTest)
        return true;
    return m_searchTest(row);
}

bool TDM::recordPanelEnabled() const
{
    return m_klient->isOpen() && !m_klient->isEmpty();
}

void TDM::DSKlientDataChange()
{
    Q_EMIT recordPanelEnabledChanged(recordPanelEnabled());
}
