/*
 * Runs the information feed inside the real program windows against a local HTTPS server that
 * serves zip archives from a temporary site folder. initTestCase builds the vendor tables with
 * TableMaker, publishes one good archive and several bad ones in separate folders, then starts
 * https_server.py over the site. Each case builds a FeedFixture that points the ini at one archive
 * and stops the main window's feed timer. The case fires that timer itself through tick, which
 * fixes the day and the connection check and waits for feedTickFinished. Cases then check the info
 * label, metftp, the message timer, the files in the database folder and the open tables. The last
 * two cases do the same with the tables on a private PostgreSQL server.
 */
#include "app/commandmap.h"
#include "app/programwindows.h"
#include "app/tformvozaziz.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "online/filefetcher.h"
#include "online/infofeed.h"
#include "online/onlineservices.h"
#include "online/tlstrust.h"
#include "tests/online/serverprocess.h"
#include "tests/online/testarchive.h"
#include "tests/online/testcertificates.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testinstall.h"
#include "tools/tablemaker.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kOldText = QStringLiteral("Старая информация");
const QString kNewText = QStringLiteral("Свежая информация\nот поставщика");

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folder first, so a file can be written into a folder that does not exist
    // yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The real program windows over a fresh install whose settings point at the test server;
// `databaseSection`, when given, puts its tables on a database server.
struct FeedFixture
{
    FeedFixture(const QString& url, const QString& caFile, const QString& databaseSection = {})
        : previous(QDir::currentPath())
    {
        install.addCompleteSender();
        // Seeds the database folder with the old text, so cases can tell whether a tick replaced
        // it.
        writeFile(QDir(install.databaseFolder()).filePath(QStringLiteral("info.txt")),
                  kOldText.toUtf8());
        QString ini = QStringLiteral("[feed]\nurl=%1\n").arg(url);
        if (!caFile.isEmpty())
            ini += QStringLiteral("[tls]\nca=%1\n").arg(caFile);
        const QString iniFile = QDir(install.baseFolder()).filePath(QStringLiteral("marvento.ini"));
        // databaseSection is appended after the feed and tls sections; when it is empty, the
        // tables stay in the local folder.
        writeFile(iniFile, (ini + databaseSection).toUtf8());
        // Database::open and the windows are created with the install's base folder as the current
        // folder.
        QDir::setCurrent(install.baseFolder());
        QString problem;
        const Database database = Database::open(iniFile, install.databaseFolder(), &problem);
        // A problem is only logged as a warning; the fixture still builds the windows.
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
        windows = std::make_unique<ProgramWindows>(database);
        // The tests fire the feed timer themselves.
        main()->Timer1()->stop();
    }
    ~FeedFixture()
    {
        windows.reset();
        QDir::setCurrent(previous);
    }

    TFormVozaziz* main() const { return windows->FormVozaziz(); }
    TDM* dm() const { return windows->DM(); }
    InfoFeed* feed() const { return windows->online()->feed(); }
    QString db(const char* name) const
    {
        return QDir(install.databaseFolder()).filePath(QLatin1String(name));
    }

    // Fires the feed timer on the given day and waits for the tick's end.
    bool tick(int day, bool connected)
    {
        // Only the day varies. In these cases days 7, 14, 21 and 28 lead to a download when
        // connected, and day 2 does not.
        feed()->setClock([day] { return QDate(2026, 3, day); });
        feed()->setConnectionTest([connected] { return connected; });
        QSignalSpy finished(feed(), &InfoFeed::feedTickFinished);
        // With a zero interval the timer fires on the next pass of the event loop; false means the
        // tick did not end within 60 seconds.
        main()->Timer1()->start(0);
        return finished.wait(60000);
    }

    void addMessage(const QString& text)
    {
        // Adds the row through dm's own info cursor, the one the windows read.
        Cursor* info = dm()->info();
        info->insert();
        info->setValue(QStringLiteral("Info"), text);
        info->post();
    }

    TestInstall install;
    ScriptedPrompter prompter;
    QString previous;
    std::unique_ptr<ProgramWindows> windows;
};

} // namespace

// The information feed on the main window's timers, against a private HTTPS server.
class InfoFeedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ordinaryDay_messageTimerAlternates_data();
    void ordinaryDay_messageTimerAlternates();
    void downloadDay_withConnection_installsArchive();
    void downloadDay_withoutConnection_reloadsTextOnly_data();
    void downloadDay_withoutConnection_reloadsTextOnly();
    void downloadDay_failure_changesNothing_data();
    void downloadDay_failure_changesNothing();
    void feedTick_runsOnce();
    void fetch_beyondSizeLimit_writesNothing();
    void downloadDay_plainHttp_isRefused();
    void downloadDay_onServer_writesTheSharedTables();
    void downloadDay_onServer_failedWrite_changesNothing();

private:
    QString url(const QString& folder) const
    {
        // The server serves m_site as its root, so folder is a path below it.
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.port()).arg(folder);
    }
    void publish(const QString& folder, const QList<TestArchive::Entry>& entries);
    // A fresh database with the program's tables on the test's database server, and the
    // [database] section that names it.
    QString serverSection();

    TestCertificates m_certificates;
    // Created on first use by serverSection, so PostgreSQL is only started for the cases that need
    // it.
    std::unique_ptr<PrivatePgServer> m_database;
    // Counts the databases created, so each server case gets a fresh name: office1, office2 and so
    // on.
    int m_databases = 0;
    QTemporaryDir m_site;
    ServerProcess m_server;
    // The good archive's three entries: the text in Windows-1251 and the two table files. The
    // overlong archive reuses the first two.
    QList<TestArchive::Entry> m_goodEntries;
};

void InfoFeedTest::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    // The vendor's tables: a settings row and two messages, in the program's own format.
    QTemporaryDir tables;
    QVERIFY(TableMaker::createAll(tables.path(), nullptr));
    {
        Cursor id(Schema::id());
        // The vendor values go in through the program's own table classes, so the files are in the
        // format the feed installs.
        id.setStore(std::make_shared<SqliteTableStore>(tables.path(), QStringLiteral("id.DB"),
                                                       QStringLiteral("id")));
        id.open();
        id.first();
        id.setValue(QStringLiteral("Email"), QStringLiteral("vendor@example.ru"));
        id.setValue(QStringLiteral("Soft"), QStringLiteral("Marvento 2"));
        id.post();
        id.close();
        Cursor info(Schema::info());
        info.setStore(std::make_shared<SqliteTableStore>(tables.path(), QStringLiteral("info.DB"),
                                                         QStringLiteral("info")));
        info.open();
        for (int kod : {1, 2}) {
            info.insert();
            info.setValue(QStringLiteral("kod"), kod);
            info.setValue(QStringLiteral("Info"), QStringLiteral("Сообщение %1").arg(kod));
            info.post();
        }
        info.close();
    }
    // A message longer than the table's field, which the server refuses: older files do
    // not hold texts to their declared size.
    QTemporaryDir overlong;
    QVERIFY(TableMaker::createAll(overlong.path(), nullptr));
    {
        // A separate SQLite connection under its own name inserts the 300-character text straight
        // into info.DB.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "overlong");
        db.setDatabaseName(overlong.filePath(QStringLiteral("info.DB")));
        QVERIFY(db.open());
        QSqlQuery insert(db);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO info (kod, Info) VALUES (1, '%1')")
                                .arg(QString(300, u'x'))));
    }
    // Called only after the connection and query have left the inner block; Qt warns about
    // removing a connection that is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("overlong"));
    // The vendor writes info.txt on a Russian Windows system: Windows-1251, no mark.
    QStringEncoder cp1251("windows-1251");
    // The fixture writes the old text as UTF-8, while the archive's text is Windows-1251.
    // Comparing the label with kNewText after an install therefore checks how the text is decoded.
    m_goodEntries = {{"info.txt", cp1251.encode(kNewText)},
                     {"id.DB", readAll(tables.filePath(QStringLiteral("id.DB")))},
                     {"info.DB", readAll(tables.filePath(QStringLiteral("info.DB")))}};
    publish(QStringLiteral("prmfile"), m_goodEntries);
    // The settings row comes first and is good; the messages after it are refused.
    publish(QStringLiteral("overlong/prmfile"),
            {m_goodEntries.at(0),
             m_goodEntries.at(1),
             {"info.DB", readAll(overlong.filePath(QStringLiteral("info.DB")))}});

    const QByteArray text = kNewText.toUtf8();
    // Each bad archive carries a good info.txt before the offending entry, so a refusal must drop
    // the good entry as well.
    publish(QStringLiteral("slip/prmfile"), {{"info.txt", text}, {"../info.txt", "escaped"}});
    publish(QStringLiteral("absolute/prmfile"),
            {{"info.txt", text}, {m_site.filePath(QStringLiteral("escaped.txt")), "escaped"}});
    publish(QStringLiteral("klient/prmfile"), {{"info.txt", text}, {"Klient.DB", "replaced"}});
    // 33 MiB of zeros compresses to a small download but unpacks to an entry the feed must refuse
    // as too large.
    publish(QStringLiteral("oversized/prmfile"),
            {{"info.txt", text}, {"id.DB", QByteArray(33 * 1024 * 1024, '\0')}});
    // Stored uncompressed so damage finds the marker and flips one byte of the table data, which
    // breaks its checksum.
    publish(QStringLiteral("damaged/prmfile"),
            {{"info.txt", text}, {"info.DB", "DAMAGED-TABLE-BYTES", 0100644, true}});
    QVERIFY(TestArchive::damage(m_site.filePath(QStringLiteral("damaged/prmfile/info.zip")),
                                "DAMAGED-TABLE"));

    // Started last, once every archive is in place.
    QVERIFY2(m_server.start({ServerProcess::script("https_server.py"), m_site.path(),
                             m_certificates.certificate(), m_certificates.key()}),
             qPrintable(m_server.error()));
}

void InfoFeedTest::publish(const QString& folder, const QList<TestArchive::Entry>& entries)
{
    // mkpath also creates nested folders such as overlong/prmfile.
    QVERIFY(QDir(m_site.path()).mkpath(folder));
    QVERIFY(TestArchive::write(QDir(m_site.filePath(folder)).filePath(QStringLiteral("info.zip")),
                               entries));
}

void InfoFeedTest::ordinaryDay_messageTimerAlternates_data()
{
    // caption is what the footer shows after the message timer's second tick; with no messages it
    // stays empty.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("caption");
    QTest::newRow("two messages") << QStringList{"Первое", "Второе"} << QStringLiteral("Второе");
    QTest::newRow("no messages") << QStringList() << QString();
}

void InfoFeedTest::ordinaryDay_messageTimerAlternates()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, caption);
    FeedFixture f(url(QStringLiteral("prmfile/info.zip")), m_certificates.caFile());
    for (const QString& message : messages)
        f.addMessage(message);

    // Day 2 downloads nothing. The label keeps the old text, metftp stays false, and the message
    // timer runs every 420000 ms, that is seven minutes.
    QVERIFY(f.tick(2, true));
    QVERIFY(f.prompter.shown().isEmpty());
    QVERIFY(!QFile::exists(f.db("info.zip")));
    QCOMPARE(f.main()->sLabelInfo()->text(), kOldText);
    QVERIFY(!f.main()->metftp);
    QTimer* messageTimer = f.main()->Timer2();
    QVERIFY(messageTimer->isActive());
    QCOMPARE(messageTimer->interval(), 420000);

    // The first tick refreshes the label from the buffer, the second shows the messages.
    f.main()->Memo1()->setPlainText(QStringLiteral("Текст буфера"));
    QSignalSpy ticks(messageTimer, &QTimer::timeout);
    // Restarts the message timer at 20 ms so its two ticks come quickly; each wait returns at the
    // next timeout.
    messageTimer->start(20);
    QVERIFY(ticks.wait());
    QCOMPARE(f.main()->sLabelInfo()->text(), QStringLiteral("Текст буфера"));
    QCOMPARE(f.main()->footerCaption()->text(), QString());
    QVERIFY(!f.main()->info);
    QVERIFY(ticks.wait());
    QCOMPARE(f.main()->footerCaption()->text(), caption);
    QVERIFY(f.main()->info);
    QVERIFY(f.prompter.shown().isEmpty());
}

void InfoFeedTest::downloadDay_withConnection_installsArchive()
{
    FeedFixture f(url(QStringLiteral("prmfile/info.zip")), m_certificates.caFile());
    QVERIFY(f.windows->FormVozaziz()->commandMap()->isWired(QStringLiteral("N4Click")));
    QVERIFY(f.windows->FormVozaziz()->commandMap()->isWired(QStringLiteral("N39Click")));
    // Day 14 with a connection installs the good archive. No prompt may appear, and if one does,
    // its error texts are printed.
    QVERIFY(f.tick(14, true));
    QVERIFY2(f.prompter.shown().isEmpty(),
             qPrintable(f.prompter.texts(ScriptedPrompter::Kind::Error).join(u'\n')));

    QCOMPARE(f.main()->sLabelInfo()->text(), kNewText);
    QVERIFY(f.main()->metftp);
    // After an install, metftp is set and the message timer is stopped.
    QVERIFY(!f.main()->Timer2()->isActive());
    QVERIFY(QFile::exists(f.db("info.zip")));
    // The tables are open again and read the archive's files.
    Cursor* id = f.dm()->id();
    Cursor* info = f.dm()->info();
    QVERIFY(id->isOpen() && info->isOpen());
    QCOMPARE(id->text(QStringLiteral("Email")), QStringLiteral("vendor@example.ru"));
    QCOMPARE(info->recordCount(), 2);
    info->last();
    QCOMPARE(info->text(QStringLiteral("Info")), QStringLiteral("Сообщение 2"));
    // What the feed wrote (the archive, the settings row with the mail password) is the
    // user's alone, like the rest of the folder.
    for (const char* name : {"info.zip", "id.DB", "info.DB", "info.txt"})
        QCOMPARE(QFileInfo(f.db(name)).permissions() & 0x7077, QFileDevice::Permissions(0x6000));
    // No staging folder is left behind.
    QCOMPARE(QDir(f.install.databaseFolder())
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void InfoFeedTest::downloadDay_withoutConnection_reloadsTextOnly_data()
{
    QTest::addColumn<int>("day");
    // Without a connection, both download days behave the same.
    QTest::newRow("14th") << 14;
    QTest::newRow("21st") << 21;
}

void InfoFeedTest::downloadDay_withoutConnection_reloadsTextOnly()
{
    QFETCH(int, day);
    FeedFixture f(url(QStringLiteral("prmfile/info.zip")), m_certificates.caFile());
    // Replaces the text on disk, so the label must show this file's text without any download.
    QVERIFY(writeFile(f.db("info.txt"), QStringLiteral("Текст на диске").toUtf8()));
    QVERIFY(f.tick(day, false));
    QVERIFY(f.prompter.shown().isEmpty());
    QVERIFY(!QFile::exists(f.db("info.zip")));
    QCOMPARE(f.main()->sLabelInfo()->text(), QStringLiteral("Текст на диске"));
    // metftp is set and the message timer stops even though nothing was fetched.
    QVERIFY(f.main()->metftp);
    QVERIFY(!f.main()->Timer2()->isActive());
}

void InfoFeedTest::downloadDay_failure_changesNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("why");
    // Each row fails on day 28 for a different reason, and the one error shown must contain the
    // row's phrase.
    QTest::newRow("404") << "missing/prmfile/info.zip" << true << "404";
    QTest::newRow("zip-slip") << "slip/prmfile/info.zip" << true << "недопустимое имя";
    QTest::newRow("absolute path") << "absolute/prmfile/info.zip" << true << "недопустимое имя";
    QTest::newRow("Klient.DB entry") << "klient/prmfile/info.zip" << true << "Klient.DB";
    QTest::newRow("oversized entry") << "oversized/prmfile/info.zip" << true << "велик";
    QTest::newRow("damaged entry") << "damaged/prmfile/info.zip" << true << "контрольная сумма";
    // Without the CA file the server's certificate cannot be verified, so the download fails
    // before any archive is read.
    QTest::newRow("certificate not trusted")
        << "prmfile/info.zip" << false << "Не удалось получить";
}

void InfoFeedTest::downloadDay_failure_changesNothing()
{
    QFETCH(QString, folder);
    QFETCH(bool, trusted);
    QFETCH(QString, why);
    FeedFixture f(url(folder), trusted ? m_certificates.caFile() : QString());
    const QByteArray textBefore = readAll(f.db("info.txt"));
    // Klient.DB is compared byte for byte because the klient archive tries to replace it.
    const QByteArray klientBefore = readAll(f.db("Klient.DB"));
    // The local message gives the info table one row, which must still be its only row after the
    // failure.
    f.addMessage(QStringLiteral("Своё сообщение"));

    QVERIFY(f.tick(28, true));
    const QStringList errors = f.prompter.texts(ScriptedPrompter::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(why), qPrintable(errors.first()));

    // Nothing replaced, nothing written outside db, the tables usable, the timer running.
    QCOMPARE(readAll(f.db("info.txt")), textBefore);
    QCOMPARE(readAll(f.db("Klient.DB")), klientBefore);
    QVERIFY(!QFile::exists(QDir(f.install.baseFolder()).filePath(QStringLiteral("info.txt"))));
    QVERIFY(!QFile::exists(m_site.filePath(QStringLiteral("escaped.txt"))));
    QCOMPARE(f.main()->sLabelInfo()->text(), kOldText);
    QVERIFY(f.dm()->id()->isOpen());
    QVERIFY(f.dm()->info()->isOpen());
    QCOMPARE(f.dm()->info()->recordCount(), 1);
    // The settings row keeps an empty Email rather than the vendor's.
    QCOMPARE(f.dm()->id()->text(QStringLiteral("Email")), QString());
    QVERIFY(!f.main()->metftp);
    QVERIFY(f.main()->Timer2()->isActive());
    QCOMPARE(QDir(f.install.databaseFolder())
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void InfoFeedTest::feedTick_runsOnce()
{
    FeedFixture f(url(QStringLiteral("prmfile/info.zip")), m_certificates.caFile());
    // Fires the timer by hand instead of through tick, so the state can be checked while the
    // download is still under way.
    f.feed()->setClock([] { return QDate(2026, 3, 7); });
    f.feed()->setConnectionTest([] { return true; });
    QSignalSpy finished(f.feed(), &InfoFeed::feedTickFinished);
    QSignalSpy fired(f.main()->Timer1(), &QTimer::timeout);
    f.main()->Timer1()->start(0);
    QVERIFY(fired.wait());
    // Right after the first timeout, the feed is running and has stopped its timer.
    QVERIFY(f.feed()->isRunning());
    QVERIFY(!f.main()->Timer1()->isActive());
    // A second tick while the download waits starts nothing.
    f.main()->Timer1()->start(0);
    QVERIFY(fired.wait());
    // Exactly one tick finishes, although the timer fired twice.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(f.prompter.shown().isEmpty());
    QCOMPARE(f.main()->sLabelInfo()->text(), kNewText);
    QVERIFY(!f.main()->Timer1()->isActive());
}

void InfoFeedTest::fetch_beyondSizeLimit_writesNothing()
{
    QTemporaryDir dir;
    QString error;
    const TlsTrust trust = TlsTrust::load(m_certificates.caFile(), &error);
    QVERIFY(trust.isValid());
    FileFetcher fetcher;
    fetcher.setSslConfiguration(trust.configuration());
    // 100 bytes is below the archive's size, so the fetch must fail with a too-large message and
    // leave no file at target, not even a partial one.
    fetcher.setSizeLimit(100);
    QSignalSpy finished(&fetcher, &FileFetcher::finished);
    const QString target = dir.filePath(QStringLiteral("info.zip"));
    QVERIFY(fetcher.GetInetFile(QUrl(url(QStringLiteral("prmfile/info.zip"))), target));
    QVERIFY(finished.wait(60000));
    // The first two arguments of finished are the success flag and the message.
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY2(finished.first().at(1).toString().contains(QStringLiteral("велик")),
             qPrintable(finished.first().at(1).toString()));
    QVERIFY(!QFile::exists(target));

    // Within the limit the same file arrives whole.
    fetcher.setSizeLimit(FileFetcher::kDefaultLimit);
    QVERIFY(fetcher.GetInetFile(QUrl(url(QStringLiteral("prmfile/info.zip"))), target));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    QCOMPARE(readAll(target), readAll(m_site.filePath(QStringLiteral("prmfile/info.zip"))));
}

void InfoFeedTest::downloadDay_plainHttp_isRefused()
{
    // The same good archive, served without TLS: nothing of it may be installed.
    ServerProcess plain;
    // Started without a certificate and key, the same script serves the site over plain HTTP.
    QVERIFY2(plain.start({ServerProcess::script("https_server.py"), m_site.path()}),
             qPrintable(plain.error()));
    FeedFixture f(QStringLiteral("http://127.0.0.1:%1/prmfile/info.zip").arg(plain.port()),
                  QString());
    const QByteArray idBefore = readAll(f.db("id.DB"));

    QVERIFY(f.tick(7, true));
    const QStringList errors = f.prompter.texts(ScriptedPrompter::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Не удалось получить")) &&
                 errors.first().contains(QStringLiteral("https://")),
             qPrintable(errors.first()));
    QVERIFY(!QFile::exists(f.db("info.zip")));
    QCOMPARE(readAll(f.db("id.DB")), idBefore);
    QCOMPARE(f.main()->sLabelInfo()->text(), kOldText);
    QVERIFY(f.main()->Timer2()->isActive());
}

QString InfoFeedTest::serverSection()
{
    // Only the first call creates the server. If it is not running, every call returns an empty
    // section, and the caller's check then fails with the server's error.
    if (!m_database)
        m_database = std::make_unique<PrivatePgServer>();
    if (!m_database->isRunning())
        return QString();
    const QString name = QStringLiteral("office%1").arg(++m_databases);
    QString error;
    if (!ServerInstall::createDatabase(*m_database, name, &error)) {
        qWarning("%s", qPrintable(error));
        return QString();
    }
    // 'a' is this seat; the case below reaches the same database as seat 'b'.
    return ServerInstall::section(*m_database, name, QStringLiteral("a"));
}

// On a server the archive's tables are the office's: written into the server's shared
// tables, where every seat reads them, and not into this seat's folder.
void InfoFeedTest::downloadDay_onServer_writesTheSharedTables()
{
    const QString section = serverSection();
    QVERIFY2(!section.isEmpty(), qPrintable(m_database->error()));
    FeedFixture f(url(QStringLiteral("prmfile/info.zip")), m_certificates.caFile(), section);
    // Confirms the section took effect, so the tables really are on PostgreSQL.
    QCOMPARE(f.dm()->database().engine(), Database::Engine::PostgreSql);
    f.addMessage(QStringLiteral("Своё сообщение"));
    // The local table files are saved to show that an install onto the server leaves them alone.
    const QByteArray localId = readAll(f.db("id.DB"));
    const QByteArray localInfo = readAll(f.db("info.DB"));

    QVERIFY(f.tick(14, true));
    QVERIFY2(f.prompter.shown().isEmpty(),
             qPrintable(f.prompter.texts(ScriptedPrompter::Kind::Error).join(u'\n')));
    QCOMPARE(f.main()->sLabelInfo()->text(), kNewText);
    QVERIFY(f.main()->metftp);

    // Another seat reads the archive's rows, and only them.
    QString problem;
    const Database other =
        Database::reach(ServerInstall::settings(*m_database, f.dm()->database().settings().name,
                                                QStringLiteral("b")),
                        {}, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    PgSession& server = *other.session();
    // Only the archive's two rows remain, so the case's own message added before the tick has been
    // replaced.
    const PgResult info = server.exec(QStringLiteral("SELECT kod, info FROM info ORDER BY kod"));
    QCOMPARE(info.rows(), 2);
    QCOMPARE(info.text(1, 1), QStringLiteral("Сообщение 2"));
    const PgResult id = server.exec(QStringLiteral("SELECT email, soft FROM id"));
    QCOMPARE(id.rows(), 1);
    QCOMPARE(id.text(0, 0), QStringLiteral("vendor@example.ru"));
    QCOMPARE(id.text(0, 1), QStringLiteral("Marvento 2"));
    // This seat's tables are open again on the new rows; its own files are untouched.
    QVERIFY(f.dm()->id()->isOpen() && f.dm()->info()->isOpen());
    QCOMPARE(f.dm()->id()->text(QStringLiteral("Email")), QStringLiteral("vendor@example.ru"));
    QCOMPARE(f.dm()->info()->recordCount(), 2);
    QCOMPARE(readAll(f.db("id.DB")), localId);
    QCOMPARE(readAll(f.db("info.DB")), localInfo);
    QCOMPARE(QDir(f.install.databaseFolder())
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// A table the server refuses part way leaves every shared table as it was, and the files
// that came with it are not put in place either.
void InfoFeedTest::downloadDay_onServer_failedWrite_changesNothing()
{
    const QString section = serverSection();
    QVERIFY2(!section.isEmpty(), qPrintable(m_database->error()));
    // In this archive id.DB is good and comes before info.DB, whose 300-character row is longer
    // than the server's field, so the write fails after id may already have been written.
    FeedFixture f(url(QStringLiteral("overlong/prmfile/info.zip")), m_certificates.caFile(),
                  section);
    f.addMessage(QStringLiteral("Своё сообщение"));
    const QByteArray textBefore = readAll(f.db("info.txt"));

    QVERIFY(f.tick(28, true));
    const QStringList errors = f.prompter.texts(ScriptedPrompter::Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("ничего не изменено")),
             qPrintable(errors.first()));

    PgSession& server = *f.dm()->database().session();
    const PgResult info = server.exec(QStringLiteral("SELECT info FROM info"));
    // The shared info table still holds only the case's own message, and id still has one row with
    // no email, so the id write was not kept either.
    QCOMPARE(info.rows(), 1);
    QCOMPARE(info.text(0, 0), QStringLiteral("Своё сообщение"));
    const PgResult id = server.exec(QStringLiteral("SELECT count(*), max(email) FROM id"));
    QCOMPARE(id.number(0, 0), 1);
    QVERIFY(id.isNull(0, 1));
    // The archive's info.txt was not put in place.
    QCOMPARE(readAll(f.db("info.txt")), textBefore);
    QCOMPARE(f.main()->sLabelInfo()->text(), kOldText);
    QVERIFY(f.dm()->id()->isOpen() && f.dm()->info()->isOpen());
    QCOMPARE(f.dm()->info()->recordCount(), 1);
    // As with any failed download, metftp stays false and the message timer keeps running.
    QVERIFY(!f.main()->metftp);
    QVERIFY(f.main()->Timer2()->isActive());
}

QTEST_MAIN(InfoFeedTest)
#include "tst_infofeed.moc"
