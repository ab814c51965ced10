/*
 * Exercises the steps that follow a download. FeedArchive::extract unpacks a zip into a staging
 * folder and reports either the names it wrote or why it refused. FeedInstaller::checkTables vets
 * table files in a folder. FeedInstaller::moveIn moves staged files into the database folder.
 * Archives come from TestArchive, so each case sets names, modes, sizes and compression itself.
 * The extract cases are table-driven: an empty expected list means the archive must be refused
 * with an error containing the row's phrase.
 */
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "online/feedarchive.h"
#include "online/feedinstaller.h"
#include "tests/online/testarchive.h"
#include "tools/tablemaker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using Entries = QList<TestArchive::Entry>;
// Lets the entry list travel through a QTest data column.
Q_DECLARE_METATYPE(Entries)

// Checking and unpacking of the information archive, and moving its files into db.
class FeedArchiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extract_data();
    void extract();
    void extract_damagedData_isRefused();
    void checkTables_refusesForeignTableFile();
    void moveIn_replacesFilesAndDropsStaleLog();
};

void FeedArchiveTest::extract_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("written"); // empty: the archive is refused
    QTest::addColumn<QString>("why");

    // The text mentions news.png, which is the only picture the first row may carry. Its expected
    // names show the letter case each feed file must end up with, for example INFO.TXT becomes
    // info.txt and id.db becomes id.DB.
    const QByteArray text = "Новости: см. news.png\n";
    // One case per row, kept as a table.
    // clang-format off
    QTest::newRow("feed files, letter case set right")
        << Entries{{"INFO.TXT", text}, {"id.db", "x"}, {"Info.DB", "y"}, {"news.png", "p"}}
        << QStringList{"info.txt", "id.DB", "info.DB", "news.png"} << QString();
    QTest::newRow("zip-slip")               << Entries{{"../info.txt", text}} << QStringList() << "недопустимое имя";
    QTest::newRow("absolute path")          << Entries{{"/tmp/info.txt", text}} << QStringList() << "недопустимое имя";
    QTest::newRow("folder inside")          << Entries{{"db/info.txt", text}} << QStringList() << "недопустимое имя";
    QTest::newRow("recipients table")       << Entries{{"info.txt", text}, {"Klient.DB", "k"}} << QStringList() << "недопустимое имя";
    QTest::newRow("program file")           << Entries{{"Vozaziz", "ELF"}} << QStringList() << "недопустимое имя";
    QTest::newRow("link")                   << Entries{{"info.txt", "/etc/passwd", 0120777}} << QStringList() << "ссылка";
    QTest::newRow("twice in other case")    << Entries{{"info.txt", text}, {"INFO.txt", text}} << QStringList() << "повторяется";
    QTest::newRow("picture not named")      << Entries{{"info.txt", text}, {"other.png", "p"}} << QStringList() << "не упомянута";
    // Against the limits set in extract, 1001 bytes is over the 1000-byte entry limit. The next
    // row has two 800-byte entries, each within 1000 but 1600 together, which is over 1500.
    QTest::newRow("entry beyond the limit") << Entries{{"id.DB", QByteArray(1001, 'a')}} << QStringList() << "велик";
    QTest::newRow("all entries beyond the limit")
        << Entries{{"id.DB", QByteArray(800, 'a')}, {"info.DB", QByteArray(800, 'b')}} << QStringList() << "велик";
    // Six entries against a count limit of five.
    QTest::newRow("too many entries")
        << Entries{{"a1.png", "1"}, {"a2.png", "2"}, {"a3.png", "3"}, {"a4.png", "4"}, {"a5.png", "5"}, {"a6.png", "6"}}
        << QStringList() << "слишком много";
    // clang-format on
}

void FeedArchiveTest::extract()
{
    QFETCH(Entries, entries);
    QFETCH(QStringList, written);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("info.zip"));
    QVERIFY(TestArchive::write(zip, entries));
    QDir(dir.path()).mkdir(QStringLiteral("staging"));
    const QString staging = dir.filePath(QStringLiteral("staging"));

    QStringList files;
    QString error;
    // Small limits keep the oversize rows tiny: 1000 bytes per entry, 1500 in all, five entries.
    const FeedArchive archive(FeedArchive::Limits{1000, 1500, 5});
    const bool ok = archive.extract(zip, staging, &files, &error);
    QCOMPARE(ok, !written.isEmpty());
    if (ok) {
        QCOMPARE(files, written);
        for (const QString& name : written)
            QVERIFY2(QFile::exists(QDir(staging).filePath(name)), qPrintable(name));
    } else {
        QVERIFY2(error.contains(why), qPrintable(error));
    }
    // Nothing ever lands outside the staging folder.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("info.txt"))));
}

void FeedArchiveTest::extract_damagedData_isRefused()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("info.zip"));
    // Stored uncompressed so the marker lies as plain bytes in the file. Flipping bit 0x20 turns
    // 'M' into 'm', which breaks the entry's checksum but leaves the zip structure readable.
    QVERIFY(TestArchive::write(zip, {{"info.txt", "MARKER-TEXT-OF-THE-FEED", 0100644, true}}));
    QVERIFY(TestArchive::damage(zip, "MARKER-TEXT"));
    QStringList files;
    QString error;
    QVERIFY(!FeedArchive().extract(zip, dir.path(), &files, &error));
    QVERIFY2(error.contains(QStringLiteral("контрольная сумма")), qPrintable(error));

    QFile junk(zip);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // Only the local-header signature is real, so the refusal must speak of a damaged archive
    // rather than a checksum.
    junk.write("PK\x03\x04 not really a zip archive");
    junk.close();
    QVERIFY(!FeedArchive().extract(zip, dir.path(), &files, &error));
    QVERIFY2(error.contains(QStringLiteral("повреждён")), qPrintable(error));
}

void FeedArchiveTest::checkTables_refusesForeignTableFile()
{
    QTemporaryDir dir;
    // A table file of another table under the settings table's name.
    QVERIFY(TableMaker::createAll(dir.path(), nullptr));
    // id.DB now holds another table's layout under the right name. checkTables must reject it when
    // asked about id.DB, yet still accept the untouched info.DB.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("id.DB"))));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("Kateg.db")),
                        dir.filePath(QStringLiteral("id.DB"))));
    QString error;
    QVERIFY(FeedInstaller::checkTables(dir.path(), {QStringLiteral("info.DB")}, &error));
    QVERIFY(!FeedInstaller::checkTables(dir.path(), {QStringLiteral("id.DB")}, &error));
    QVERIFY2(error.contains(QStringLiteral("id.DB")), qPrintable(error));

    QFile garbage(dir.filePath(QStringLiteral("info.DB")));
    QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'z' are not a table file at all, so checkTables fails on them too.
    garbage.write(QByteArray(4096, 'z'));
    garbage.close();
    QVERIFY(!FeedInstaller::checkTables(dir.path(), {QStringLiteral("info.DB")}, &error));
}

void FeedArchiveTest::moveIn_replacesFilesAndDropsStaleLog()
{
    QTemporaryDir db;
    QTemporaryDir staging;
    // A failed QVERIFY here only returns from the lambda. The test is still marked failed, but the
    // outer function goes on.
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The old file is spelled in upper case while the staged one is lower case, so moveIn has to
    // match names regardless of case.
    put(db.filePath(QStringLiteral("INFO.TXT")), "old");
    // A leftover log next to the old table, which moveIn must delete when it replaces id.DB.
    put(db.filePath(QStringLiteral("id.DB-wal")), "stale log");
    put(staging.filePath(QStringLiteral("info.txt")), "new");
    put(staging.filePath(QStringLiteral("id.DB")), "table");
    QString error;
    QVERIFY(FeedInstaller::moveIn(
        staging.path(), {QStringLiteral("info.txt"), QStringLiteral("id.DB")}, db.path(), &error));
    // The file keeps the spelling it had in db; the log of the old table is gone.
    QFile text(db.filePath(QStringLiteral("INFO.TXT")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray("new"));
    QVERIFY(QFile::exists(db.filePath(QStringLiteral("id.DB"))));
    QVERIFY(!QFile::exists(db.filePath(QStringLiteral("id.DB-wal"))));
}

QTEST_GUILESS_MAIN(FeedArchiveTest)
#include "tst_feedarchive.moc"
