/*
 * Tests UserDataFolder, which places the user's data in <home>/Marvento. isPackaged depends only
 * on the program folder: it must hold a blank folder and no db folder. prepare copies the blank
 * set into the data folder, adding only missing files as writable regular files and leaving the
 * user's edits in place. prepare fails with the folder path and the cause when a file blocks a
 * needed folder, and fails naming XDG_DATA_HOME when no home is given.
 */
#include "platform/userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders first and truncates any old content. It returns true only if every
// byte was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// A missing file reads as the "<missing>" marker, so a failed comparison shows that the file was
// absent rather than empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestUserDataFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the package's layout moves the data: an installation with its tables beside the
    // program, and a build folder, keep working where they work today.
    void isPackaged_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("packaged");
        QTest::newRow("blank set beside the program")
            << QStringList{"blank"} << QStringList{} << true;
        QTest::newRow("tables beside the program") << QStringList{"db"} << QStringList{} << false;
        QTest::newRow("tables and a blank set")
            << QStringList{"db", "blank"} << QStringList{} << false;
        QTest::newRow("build folder") << QStringList{} << QStringList{} << false;
        // A regular file named blank does not count, because the blank set must be a folder.
        QTest::newRow("a file named blank") << QStringList{} << QStringList{"blank"} << false;
    }
    void isPackaged()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, packaged);
        QTemporaryDir program;
        for (const QString& folder : folders)
            QVERIFY(QDir(program.path()).mkdir(folder));
        for (const QString& file : files)
            QVERIFY(writeFile(program.filePath(file), "x"));
        QCOMPARE(
            UserDataFolder(program.path(), QStringLiteral("/home/u/.local/share")).isPackaged(),
            packaged);
    }

    // The first start copies the whole set; later starts add only what is missing and never
    // replace what the user has.
    void prepare_copiesMissingFilesOnly()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        const QString blank = program.filePath(QStringLiteral("blank"));
        QVERIFY(writeFile(blank + QStringLiteral("/db/Klient.DB"), "blank table"));
        QVERIFY(writeFile(blank + QStringLiteral("/db/info.txt"), "blank text"));
        QVERIFY(writeFile(blank + QStringLiteral("/marvento.ini"), "[feed]"));
        // As installed by the package: nobody but root may write them.
        for (const char* file : {"/db/Klient.DB", "/db/info.txt", "/marvento.ini"})
            QVERIFY(QFile::setPermissions(blank + QLatin1String(file),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        const UserDataFolder folder(program.path(), home.path());
        QCOMPARE(folder.path(), home.filePath(QStringLiteral("Marvento")));
        QString error;
        QVERIFY2(folder.prepare(&error), qPrintable(error));
        const QString table = folder.path() + QStringLiteral("/db/Klient.DB");
        QCOMPARE(readFile(table), QByteArray("blank table"));
        QCOMPARE(readFile(folder.path() + QStringLiteral("/marvento.ini")), QByteArray("[feed]"));
        // The table must be a real copy, not a link back into the read-only blank set.
        QVERIFY(!QFileInfo(table).isSymLink());
        QVERIFY(QFileInfo(table).isWritable());

        // Simulates the user's work: one file is edited and another is deleted before the second
        // start.
        QVERIFY(writeFile(table, "the office's recipients"));
        QVERIFY(QFile::remove(folder.path() + QStringLiteral("/db/info.txt")));
        QVERIFY2(folder.prepare(&error), qPrintable(error));
        QCOMPARE(readFile(table), QByteArray("the office's recipients"));
        QCOMPARE(readFile(folder.path() + QStringLiteral("/db/info.txt")),
                 QByteArray("blank text"));
        // Only marvento.ini lies at the top of the data folder, counting hidden files too. This
        // shows that prepare adds no stray files of its own beside the copied set.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("marvento.ini")});
    }

    void prepare_saysWhatCannotBeMade_data()
    {
        // The blocker is a plain file where prepare needs a folder, either the data folder itself
        // or its db subfolder.
        QTest::addColumn<QString>("blocker"); // a file where a folder must go
        QTest::addColumn<QString>("message");
        QTest::newRow("data folder") << "Marvento"
                                     << "папку нельзя создать";
        QTest::newRow("subfolder") << "Marvento/db"
                                   << "папку для «db/Klient.DB» нельзя создать";
    }
    void prepare_saysWhatCannotBeMade()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        QTemporaryDir program;
        QTemporaryDir home;
        QVERIFY(writeFile(program.filePath(QStringLiteral("blank/db/Klient.DB")), "blank"));
        QVERIFY(writeFile(home.filePath(blocker), "in the way"));
        QString error;
        QVERIFY(!UserDataFolder(program.path(), home.path()).prepare(&error));
        // The message gives the data folder in native separators.
        QVERIFY2(
            error.contains(QDir::toNativeSeparators(home.filePath(QStringLiteral("Marvento")))),
            qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // A failed prepare must leave the blocking file and its content untouched.
        QCOMPARE(readFile(home.filePath(blocker)), QByteArray("in the way"));
    }

    void prepare_withoutHome_fails()
    {
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("blank")));
        QString error;
        // An empty home must make prepare fail, and the error must name XDG_DATA_HOME.
        QVERIFY(!UserDataFolder(program.path(), QString()).prepare(&error));
        QVERIFY2(error.contains(QStringLiteral("XDG_DATA_HOME")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestUserDataFolder)
#include "tst_userdatafolder.moc"
