#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/tformvozaziz.h"
#include "controls/recordpanelgrid.h"
#include "data/cursor.h"
#include "data/database.h"
#include "data/tdm.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Every file below a folder with its size and time: what "nothing touched" compares.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        files << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

// The recipients in the list's order, as its panels show them.
QStringList namesShown(const Cursor& klient)
{
    QStringList names;
    const int field = klient.fieldIndex(QStringLiteral("Name"));
    for (int row = 0; row < klient.recordCount(); ++row)
        names << klient.valueAt(row, field).toString();
    return names;
}

} // namespace

// The program started on an installation whose marvento.ini names the private server.
class TestServerStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_office = std::make_unique<ServerInstall::Office>();
        QVERIFY2(m_office->ready, qPrintable(m_office->error));
        // The office's recipients, written through a data module on the server.
        TDM dm;
        dm.DataModuleCreate(m_office->database);
        QVERIFY(dm.Klient()->isOpen());
        for (const char* name : {"Яковлев", "Андреев"})
            addTestRecipient(*dm.Klient(), QString::fromUtf8(name));
        // A complete sender, so that the first showing does not stop to ask for one.
        Cursor* sender = dm.MyData();
        sender->insert();
        sender->setValue(QStringLiteral("Name"), QStringLiteral("ООО «Отправитель»"));
        sender->setValue(QStringLiteral("IndexPost"), QStringLiteral("101000"));
        sender->setValue(QStringLiteral("Adres"), QStringLiteral("г. Москва"));
        sender->post();
    }
    void cleanupTestCase() { m_office.reset(); }

    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY(m_install->isValid());
    }

    void mainWindow_showsTheServersRecipients()
    {
        QVERIFY(ServerInstall::writeIni(m_install->baseFolder(),
                                        ServerInstall::section(m_office->server,
                                                               QStringLiteral("office"),
                                                               QStringLiteral("a"))));
        // The installation's own table files hold somebody else.
        {
            TDM files;
            files.DataModuleCreate(Database(m_install->databaseFolder()));
            addTestRecipient(*files.Klient(), QStringLiteral("Местный"));
        }
        ScriptedPrompter prompter;
        prompter.setDefaultAnswer(false);
        const std::unique_ptr<ProgramWindows> started = startWindows();
        QVERIFY(started);
        ProgramWindows& windows = *started;
        QCOMPARE(windows.DM()->database().engine(), Database::Engine::PostgreSql);
        windows.FormVozaziz()->show();
        QCOMPARE(namesShown(*windows.DM()->Klient()),
                 QStringList({QStringLiteral("Андреев"), QStringLiteral("Яковлев")}));
        QVERIFY(windows.FormVozaziz()->DBCtrlGrid1()->isEnabled());
        QCOMPARE(windows.DM()->Klient()->text(QStringLiteral("Name")), QStringLiteral("Андреев"));
        QVERIFY2(prompter.texts(ScriptedPrompter::Kind::Error).isEmpty(),
                 qPrintable(prompter.texts(ScriptedPrompter::Kind::Error).join(u'\n')));
        // Every table of the data module is on the server.
        for (Cursor* cursor : {windows.DM()->Klient(), windows.DM()->MyData(),
                               windows.DM()->Kateg(), windows.DM()->PrintDaY(), windows.DM()->id(),
                               windows.DM()->info(), windows.DM()->user()})
            QVERIFY2(cursor->isOpen(), qPrintable(cursor->tableName()));
    }

    // Other seats' changes reach the list through a connection of its own; when the server
    // drops it, the clerk is told that the list is no longer kept current.
    void lostChangeListener_isToldToTheClerk()
    {
        QVERIFY(ServerInstall::writeIni(m_install->baseFolder(),
                                        ServerInstall::section(m_office->server,
                                                               QStringLiteral("office"),
                                                               QStringLiteral("c"))));
        ScriptedPrompter prompter;
        prompter.setDefaultAnswer(false);
        const std::unique_ptr<ProgramWindows> started = startWindows();
        QVERIFY(started);
        ProgramWindows& windows = *started;
        QVERIFY(windows.DM()->serverChanges());
        QVERIFY(prompter.texts(ScriptedPrompter::Kind::Information).isEmpty());
        QString output;
        QVERIFY2(
            m_office->server.psql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM "
                                                 "pg_stat_activity WHERE query LIKE 'LISTEN%'"),
                                  &output, QStringLiteral("office")),
            qPrintable(output));
        QTRY_COMPARE(prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
        QVERIFY(prompter.texts(ScriptedPrompter::Kind::Error)
                    .first()
                    .contains(QStringLiteral("только после перезапуска")));
    }

    // The batch modes open their data module from the base folder: the same setting holds.
    void dataModuleOfTheBaseFolder_followsTheSetting()
    {
        QVERIFY(ServerInstall::writeIni(m_install->baseFolder(),
                                        ServerInstall::section(m_office->server,
                                                               QStringLiteral("office"),
                                                               QStringLiteral("b"))));
        TDM dm;
        dm.DataModuleCreate(m_install->baseFolder());
        QCOMPARE(dm.database().engine(), Database::Engine::PostgreSql);
        QCOMPARE(dm.Klient()->recordCount(), 2);
        QVERIFY(!dm.openFailure());
    }

    // Each failure at start names what failed; the start ends with the installation's
    // folder exactly as it was.
    void startFailure_endsWithItsMessage_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("message");
        const QString socket = m_office->server.socketFolder();
        const QString port = QString::number(m_office->server.port());
        QTest::newRow("wrong setting") << "[database]\nengine=postgresql\nport=x\nname=office\n"
                                       << "порт «x»";
        QTest::newRow("unreachable") << "[database]\nengine=postgresql\nhost=/nonexistent\n"
                                        "name=office\n"
                                     << "недоступен";
        QTest::newRow("login refused") << QStringLiteral("[database]\nengine=postgresql\nhost=%1\n"
                                                         "port=%2\nname=office\nuser=nobody\n")
                                              .arg(socket, port)
                                       << "отказал во входе";
        QTest::newRow("no tables") << QStringLiteral("[database]\nengine=postgresql\nhost=%1\n"
                                                     "port=%2\nname=postgres\nuser=postgres\n")
                                          .arg(socket, port)
                                   << "нет таблиц программы";
    }
    void startFailure_endsWithItsMessage()
    {
        QFETCH(QString, ini);
        QFETCH(QString, message);
        QVERIFY(ServerInstall::writeIni(m_install->baseFolder(), ini));
        const QStringList before = snapshot(m_install->root());
        ScriptedPrompter prompter;
        Database database;
        QVERIFY(!openDatabaseOrEnd(m_install->baseFolder(), nullptr, &database));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(message), qPrintable(errors.first()));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(snapshot(m_install->root()), before);
        // A batch mode's data module opens nothing and says the same.
        TDM dm;
        dm.DataModuleCreate(m_install->baseFolder());
        QVERIFY(!dm.Klient()->isOpen() && !dm.user()->isOpen());
        QVERIFY2(dm.openFailureLine().contains(message), qPrintable(dm.openFailureLine()));
        QCOMPARE(snapshot(m_install->root()), before);
    }

private:
    // The program's windows as Start leaves them, in the installation's folder, on the
    // database its marvento.ini names; null when the start ended.
    std::unique_ptr<ProgramWindows> startWindows()
    {
        // The windows take the current folder for the base folder.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_install->baseFolder());
        const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
        Database database;
        if (!openDatabaseOrEnd(m_install->baseFolder(), nullptr, &database))
            return nullptr;
        auto windows = std::make_unique<ProgramWindows>(database);
        windows->FormVozaziz()->Timer1()->stop();
        return windows;
    }

    std::unique_ptr<ServerInstall::Office> m_office;
    std::unique_ptr<TestInstall> m_install;
};

QTEST_MAIN(TestServerStart)
#include "tst_serverstart.moc"
