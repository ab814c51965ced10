/*
 * Tests converting an old installation's Paradox tables into the program's own tables, both at
 * start through convertParadoxOrEnd and in batch through BatchModes::run with --convert-paradox.
 * Each test makes a TestInstall, places writeOldTables' fixture tables in its database folder or
 * beside it, and lets a ScriptedPrompter answer any questions. It then checks what the prompter
 * showed and what TDM reads back. Hash snapshots of whole folders show that refused, declined or
 * killed runs left the files unchanged. keptFolder finds the single paradox-* folder the originals
 * were moved into.
 */
#include "app/batchmodes.h"
#include "app/startguard.h"
#include "data/cursor.h"
#include "data/schema.h"
#include "data/tdm.h"
#include "online/editorpassword.h"
#include "paradox/folderexchange.h"
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxconversion.h"
#include "paradox/paradoxheader.h"
#include "tests/paradox/paradoxfixture.h"
#include "tests/support/killedchild.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

using ParadoxFixture::recipient;

namespace {

// Every file under a folder with a hash of its bytes: equal when nothing was changed.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // Keys are paths relative to the folder, so two snapshots of the same folder compare equal.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Folders, and any file that cannot be opened, get the marker "dir"; an added or removed
        // empty folder still changes the map.
        QByteArray hash = "dir";
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        files.insert(QDir(folder).relativeFilePath(path), hash);
    }
    return files;
}

// The old program's folder: every table as Paradox, in a mix of code pages, with a repeated
// key among the recipients.
void writeOldTables(const QString& folder)
{
    QString error;
    // A failing QVERIFY returns from the lambda only. The failure is still recorded, but the
    // remaining tables are written.
    auto write = [&](const ParadoxFixture::Table& table) {
        QVERIFY2(ParadoxFixture::write(folder, table, &error), qPrintable(error));
    };
    QVariantList marked = recipient(7, QStringLiteral("Петров Пётр"), QStringLiteral("ул. Мира"));
    // Index 6 of a recipient row is MetPrint; this row carries a set print mark.
    marked[6] = QStringLiteral("True");
    // Two of the three rows have key 5, so the third is refused and two are converted, as
    // reportsTheOldTables expects.
    write(ParadoxFixture::tableOf(
        Schema::klient(),
        {recipient(5, QStringLiteral("Яковлев Яков"), QStringLiteral("пр. Ленина")), marked,
         recipient(5, QStringLiteral("Двойник"))}));
    ParadoxFixture::Table kateg = ParadoxFixture::tableOf(
        Schema::kateg(), {{1, QStringLiteral("Клиенты")}, {2, QStringLiteral("Банки")}});
    // Kateg alone is written in 866, the other tables in the default 1251.
    kateg.codePage = 866;
    write(kateg);
    write(ParadoxFixture::tableOf(Schema::myData(),
                                  {{1, QStringLiteral("ООО «Ромашка»"), QStringLiteral("123456"),
                                    QStringLiteral("г. Тверь"), QVariant(), true, QVariant()}}));
    write(ParadoxFixture::tableOf(Schema::printDay(),
                                  {{1, 7, QDate(2004, 3, 15), 1, QStringLiteral("C5")}}));
    // Index 0 holds the editor password as typed, index 1 a 700-character text, and index 11 the
    // 25 later read back as PortSMTP.
    QVariantList about(13);
    about[0] = QStringLiteral("секрет");
    about[1] = QString(700, QChar(u'О'));
    about[11] = 25;
    write(ParadoxFixture::tableOf(Schema::id(), {about}));
    write(ParadoxFixture::tableOf(Schema::info(), {{3, QStringLiteral("Новости")}}));
    QVariantList user(13);
    user[0] = 1;
    user[1] = QStringLiteral("Администратор");
    write(ParadoxFixture::tableOf(Schema::user(), {user}));
}

// Our blank tables are taken out of the folder, as an office copying its old db over would.
void replaceWithOldTables(const QString& db)
{
    for (const TableDef* def : Schema::tableFiles()) {
        // The SQLite -wal and -shm companions go too, so nothing of the new tables remains under
        // those names.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(QDir(db).filePath(def->fileName + suffix));
    }
    writeOldTables(db);
}

// What the batch conversion prints of writeOldTables' folder: rows per table and the row
// it could not keep.
bool reportsTheOldTables(const QString& out)
{
    return out.contains("Klient.DB: преобразовано записей: 2\n") &&
           out.contains("Kateg.db: преобразовано записей: 2\n") &&
           out.contains("Не преобразована: Klient.DB, запись 3: ключ 5 повторяется\n");
}

// writeOldTables' folder beside an installation, and what both held before a batch run.
struct OldTables
{
    // Both snapshots are taken right after the tables are written, so a batch run can be compared
    // against each.
    explicit OldTables(const TestInstall& install)
    {
        writeOldTables(folder.path());
        before = snapshot(folder.path());
        installBefore = snapshot(install.databaseFolder());
    }
    // Declared before the maps and built before the constructor body runs, so folder.path() is
    // ready there.
    QTemporaryDir folder;
    QMap<QString, QByteArray> before;
    QMap<QString, QByteArray> installBefore;
};

QStringList names(Cursor* cursor)
{
    QStringList result;
    for (cursor->first(); !cursor->eof(); cursor->next())
        result.append(cursor->value(QStringLiteral("Name")).toString());
    return result;
}

QString keptFolder(const QString& db)
{
    const QStringList kept =
        QDir(db).entryList({QStringLiteral("paradox-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Empty unless exactly one paradox-* folder exists.
    return kept.size() == 1 ? QDir(db).filePath(kept.constFirst()) : QString();
}

} // namespace

// The office's old tables: the question at start, the all-or-nothing conversion, the batch
// command, and a conversion killed at every step.
class TestParadoxConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every conversion in these tests reads tables through this separate reader program.
    void initTestCase() { IsolatedParadoxReader::setProgram(QStringLiteral(PARADOX_READER)); }

    void start_yes_convertsAndKeepsOriginals()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        const QString db = install.databaseFolder();
        replaceWithOldTables(db);
        // A file that is not a table; it must stay in the database folder after the conversion.
        QFile note(QDir(db).filePath("info.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("footer") == 6);
        note.close();
        ScriptedPrompter prompter;
        // One "yes" for the confirmation at start.
        prompter.queueAnswers({true});

        QVERIFY(convertParadoxOrEnd(db, nullptr));
        QCOMPARE(prompter.texts(ScriptedPrompter::Kind::Confirm).size(), 1);
        QVERIFY(prompter.texts(ScriptedPrompter::Kind::Confirm).constFirst().contains("Klient.DB"));
        const QString info = prompter.texts(ScriptedPrompter::Kind::Information).value(0);
        QVERIFY2(info.contains("Klient.DB: записей 2") &&
                     info.contains("Klient.DB, запись 3: ключ 5 повторяется"),
                 qPrintable(info));
        // No Paradox table may be left in the database folder.
        QVERIFY(ParadoxConversion::paradoxTables(db).isEmpty());

        // The originals, with the memo file, moved whole; other files stay.
        const QString kept = keptFolder(db);
        QVERIFY(!kept.isEmpty());
        QVERIFY(ParadoxHeader::isParadoxTable(QDir(kept).filePath("Klient.DB")));
        QVERIFY(QFile::exists(QDir(kept).filePath("id.MB")));
        QVERIFY(!QFile::exists(QDir(db).filePath("id.MB")));
        QVERIFY(QFile::exists(QDir(db).filePath("info.txt")));
        // A successful conversion leaves no staging folder behind.
        QVERIFY(!QFileInfo::exists(FolderExchange::stagingPath(db)));

        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor* klient = dm.Klient();
        QVERIFY(klient->isOpen());
        klient->setIndexName(QStringLiteral("Name2"));
        QCOMPARE(names(klient), (QStringList{"Яковлев Яков", "Петров Пётр"}));
        QVERIFY(klient->locate(QStringLiteral("Kod"), 7));
        QCOMPARE(klient->value(QStringLiteral("MetPrint")).toString(), QStringLiteral("True"));
        QCOMPARE(klient->value(QStringLiteral("Adres")).toString(), QStringLiteral("ул. Мира"));
        // The key rule goes on from the largest key converted.
        QCOMPARE(addTestRecipient(*klient, QStringLiteral("Новый")), 8);
        dm.Kateg()->setIndexFieldNames(QStringLiteral("Name"));
        // Names come back from the 866-encoded Kateg in the order of the Name index.
        QCOMPARE(names(dm.Kateg()), (QStringList{"Банки", "Клиенты"}));
        QCOMPARE(dm.MyData()->value(QStringLiteral("Met")).toBool(), true);
        QCOMPARE(dm.id()->recordCount(), 1);
        QCOMPARE(dm.id()->value(QStringLiteral("Name")).toString(), QString(700, QChar(u'О')));
        QCOMPARE(dm.id()->value(QStringLiteral("PortSMTP")).toInt(), 25);
        // The editor password the old program kept as typed is kept as a hash only.
        const QString password = dm.id()->value(QStringLiteral("id")).toString();
        QVERIFY(EditorPassword::isHash(password));
        QVERIFY(EditorPassword::matches(password, QStringLiteral("секрет")));
        QVERIFY(dm.PrintDaY()->isOpen());
    }

    void start_no_changesNothing()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        const QString db = install.databaseFolder();
        replaceWithOldTables(db);
        // The whole installation is snapshotted, not only its database folder.
        const auto before = snapshot(install.root());
        ScriptedPrompter prompter;
        prompter.queueAnswers({false});
        QVERIFY(!convertParadoxOrEnd(db, nullptr));
        QCOMPARE(snapshot(install.root()), before);
    }

    void start_withoutParadoxTables_asksNothing()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ScriptedPrompter prompter;
        QVERIFY(convertParadoxOrEnd(install.databaseFolder(), nullptr));
        // Without Paradox tables nothing is shown at all.
        QVERIFY(prompter.shown().isEmpty());
    }

    void badTable_refusedNamingFileAndFault_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << "truncated"
                                   << "Klient.DB: файл обрезан";
        QTest::newRow("unexpected field") << "extra field"
                                          << "Kateg.db: неожиданное поле «Telefon»";
        QTest::newRow("field of another type")
            << "text key"
            << "Kateg.db: поле «Kod» типа «текст 10» не подходит";
        QTest::newRow("no key field") << "no key"
                                      << "Kateg.db: нет ключевого поля «Kod»";
        QTest::newRow("memo file missing") << "no memo"
                                           << "id.DB: нет файла «id.MB»";
    }
    void badTable_refusedNamingFileAndFault()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TestInstall install;
        QVERIFY(install.isValid());
        const QString db = install.databaseFolder();
        replaceWithOldTables(db);
        // A fresh Kateg that each damage case changes; the write below replaces the Kateg.db from
        // replaceWithOldTables.
        ParadoxFixture::Table kateg =
            ParadoxFixture::tableOf(Schema::kateg(), {{1, QStringLiteral("Клиенты")}});
        if (damage == "truncated") {
            QFile file(QDir(db).filePath("Klient.DB"));
            // Cuts the last 100 bytes of Klient.DB; Kateg is still written unchanged.
            QVERIFY(file.resize(file.size() - 100));
        } else if (damage == "extra field") {
            // Type 0x01 is the type the message reports as «текст».
            kateg.fields.append({"Telefon", 0x01, 20});
        } else if (damage == "text key") {
            kateg.fields[0] = {"Kod", 0x01, 10};
            kateg.rows = {{QStringLiteral("1"), QStringLiteral("Клиенты")}};
        } else if (damage == "no key") {
            kateg.fields.removeFirst();
            kateg.primaryKeyFields = 0;
            kateg.rows = {{QStringLiteral("Клиенты")}};
        } else if (damage == "no memo") {
            // The memo file of id.DB is removed while the table stays.
            QVERIFY(QFile::remove(QDir(db).filePath("id.MB")));
        }
        QString error;
        QVERIFY(ParadoxFixture::write(db, kateg, &error));
        const auto before = snapshot(install.root());
        ScriptedPrompter prompter;
        prompter.queueAnswers({true});
        QVERIFY(!convertParadoxOrEnd(db, nullptr));
        const QString shown = prompter.texts(ScriptedPrompter::Kind::Error).value(0);
        QVERIFY2(shown.contains(message) && shown.contains("ничего не изменено"),
                 qPrintable(shown));
        // A refused conversion must leave every file of the installation as it was.
        QCOMPARE(snapshot(install.root()), before);
    }

    // Killed before, during and after the exchange of folders: the next start finds either
    // the old folder, asking again, or the new one, ready.
    void killedAtAnyStep_leavesOneWholeFolder_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("converted");
        QTest::newRow("tables read") << QByteArray("read") << false;
        QTest::newRow("new folder built") << QByteArray("built") << false;
        QTest::newRow("folders exchanged") << QByteArray("exchanged") << true;
    }
    void killedAtAnyStep_leavesOneWholeFolder()
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, converted);
        TestInstall install;
        QVERIFY(install.isValid());
        const QString db = install.databaseFolder();
        replaceWithOldTables(db);
        const auto before = snapshot(db);
        // The child converts with db as both source and destination and is killed at the named
        // step. The word it prints last must be that step.
        QCOMPARE(
            wordBeforeKill(QStringLiteral(CONVERSION_CHILD),
                           {QStringLiteral(PARADOX_READER), db, db, QString::fromLatin1(step)}),
            step);

        ScriptedPrompter prompter;
        // Any question is answered "no", so a true result can only come from a run that asked
        // nothing.
        prompter.setDefaultAnswer(false);
        // Only after the exchange has finished is the folder already converted.
        QCOMPARE(convertParadoxOrEnd(db, nullptr), converted);
        QVERIFY(!QFileInfo::exists(FolderExchange::stagingPath(db)));
        if (!converted) {
            QCOMPARE(snapshot(db), before);
            QCOMPARE(prompter.texts(ScriptedPrompter::Kind::Confirm).size(), 1);
            return;
        }
        QVERIFY(prompter.shown().isEmpty());
        QVERIFY(ParadoxHeader::isParadoxTable(QDir(keptFolder(db)).filePath("Klient.DB")));
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        // Two records: the row with the repeated key is left out.
        QCOMPARE(dm.Klient()->recordCount(), 2);
    }

    void batch_refusesOverRecipientsUnlessReplacing()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        {
            // The scope ends the data module before the conversion runs.
            TDM dm;
            dm.DataModuleCreate(install.baseFolder());
            addTestRecipient(*dm.Klient(), QStringLiteral("Уже есть"));
        }
        OldTables tables(install);
        const QTemporaryDir& old = tables.folder;
        const auto& oldBefore = tables.before;
        const auto& dbBefore = tables.installBefore;
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // Refused with code 1 because the install already holds one recipient.
        QCOMPARE(BatchModes::run({"Vozaziz", "--convert-paradox", old.path()}, install.baseFolder(),
                                 outStream, errStream),
                 1);
        QVERIFY2(err.contains("уже есть получатели (1)") && err.contains("--replace"),
                 qPrintable(err));
        QCOMPARE(snapshot(install.databaseFolder()), dbBefore);

        // Only err is cleared; out keeps collecting, and the report checked below is in it.
        err.clear();
        QCOMPARE(BatchModes::run({"Vozaziz", "--convert-paradox", old.path(), "--replace"},
                                 install.baseFolder(), outStream, errStream),
                 0);
        outStream.flush();
        QVERIFY2(reportsTheOldTables(out), qPrintable(out));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The source folder is never written to.
        QCOMPARE(snapshot(old.path()), oldBefore);
        // The replaced recipient is kept beside, in our own table.
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        // The existing recipient is replaced by the two converted ones.
        QCOMPARE(names(dm.Klient()).size(), 2);
        QVERIFY(QFile::exists(QDir(keptFolder(install.databaseFolder())).filePath("Klient.DB")));
        // The kept Klient.DB is the program's own table, not Paradox.
        QVERIFY(!ParadoxHeader::isParadoxTable(
            QDir(keptFolder(install.databaseFolder())).filePath("Klient.DB")));
    }

    // On an installation whose tables are on a server, the old tables fill the server's
    // empty tables in one transaction; both folders stay as they were, and a database that
    // already holds rows is refused.
    void batch_onServer_fillsTheEmptyDatabase()
    {
        ServerInstall::Office office;
        QVERIFY2(office.ready, qPrintable(office.error));
        TestInstall install;
        QVERIFY(install.isValid());
        QVERIFY(ServerInstall::writeIni(
            install.baseFolder(),
            ServerInstall::section(office.server, office.name, QStringLiteral("a"))));
        OldTables tables(install);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const QStringList convert{"Vozaziz", "--convert-paradox", tables.folder.path()};
        // On a server, --replace is refused with code 1 before anything is written.
        QCOMPARE(BatchModes::run(convert + QStringList{"--replace"}, install.baseFolder(),
                                 outStream, errStream),
                 1);
        QVERIFY2(err.contains("не заменяются") && err.contains("--replace"), qPrintable(err));

        err.clear();
        QCOMPARE(BatchModes::run(convert, install.baseFolder(), outStream, errStream), 0);
        outStream.flush();
        QVERIFY2(reportsTheOldTables(out) && out.contains("Записи перенесены в базу данных"),
                 qPrintable(out));
        QVERIFY2(err.isEmpty(), qPrintable(err));
        QCOMPARE(snapshot(tables.folder.path()), tables.before);
        // The local database folder stays as it was because the rows go to the server.
        QCOMPARE(snapshot(install.databaseFolder()), tables.installBefore);
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        QCOMPARE(dm.database().engine(), Database::Engine::PostgreSql);
        QStringList converted = names(dm.Klient());
        converted.sort();
        QCOMPARE(converted,
                 QStringList({QStringLiteral("Петров Пётр"), QStringLiteral("Яковлев Яков")}));
        // The old print mark is this seat's.
        QVERIFY(dm.Klient()->locate(QStringLiteral("Name"), QStringLiteral("Петров Пётр")));
        QCOMPARE(dm.Klient()->text(QStringLiteral("MetPrint")), QStringLiteral("True"));
        QCOMPARE(dm.Kateg()->recordCount(), 2);
        QCOMPARE(dm.PrintDaY()->recordCount(), 1);

        // A second conversion would double the book.
        QCOMPARE(BatchModes::run(convert, install.baseFolder(), outStream, errStream), 1);
        QVERIFY2(err.contains("уже есть записи"), qPrintable(err));
        // Refreshed so the count reflects the server's current rows.
        dm.Klient()->refresh();
        QCOMPARE(dm.Klient()->recordCount(), 2);
    }

    void batch_commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errPart");
        // Code 2 is for a malformed command line, code 1 for a folder that cannot be converted.
        QTest::newRow("no folder") << QStringList{"--convert-paradox"} << 2
                                   << "После параметра --convert-paradox нужно указать папку.";
        QTest::newRow("replace alone") << QStringList{"--replace"} << 2 << "Не указан режим";
        QTest::newRow("replace with another mode")
            << QStringList{"--export", "x.xlsx", "--replace"} << 2
            << "Параметр --replace не относится к режиму --export.";
        QTest::newRow("folder missing") << QStringList{"--convert-paradox", "/нет/такой"} << 1
                                        << "Папка «/нет/такой» не найдена.";
        QTest::newRow("folder without tables")
            << QStringList{"--convert-paradox", "."} << 1 << "нет таблиц Paradox";
    }
    void batch_commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, errPart);
        TestInstall install;
        QVERIFY(install.isValid());
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // "." becomes the install's fresh database folder, which holds no Paradox tables.
        if (arguments.last() == ".")
            arguments.last() = install.databaseFolder();
        QCOMPARE(BatchModes::run(QStringList{"Vozaziz"} + arguments, install.baseFolder(),
                                 outStream, errStream),
                 code);
        QVERIFY2(err.contains(errPart), qPrintable(err));
    }
};

QTEST_MAIN(TestParadoxConversion)
#include "tst_paradoxconversion.moc"
