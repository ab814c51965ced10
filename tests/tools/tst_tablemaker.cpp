/*
 * Checks TableMaker, which builds the program's SQLite table files in a folder, and the maketables
 * tool that runs it. initTestCase builds every file once into a temporary folder shared by most
 * tests. Each test then opens files through Inspector, a short-lived named connection, and
 * compares tables, declared column types, indexes, rows and the file header against Schema. The
 * last three tests build into folders of their own to check a rerun over old files and failure
 * when the target folder cannot be made.
 */
#include "data/schema.h"
#include "tools/tablemaker.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opens one table file for inspection and drops the connection afterwards.
class Inspector
{
public:
    explicit Inspector(const QString& path)
    {
        // Every Inspector registers the same connection name, so they are used one at a time, each
        // in its own scope.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        m_open = db.open();
    }
    // database(name, false) fetches the connection without reopening it; it is then closed and
    // unregistered.
    ~Inspector()
    {
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }
    bool isOpen() const { return m_open; }

    // Returns each row as a list of strings, with SQL NULL written as "<null>" so it differs from
    // an empty string. A statement that fails gives no rows, just like an empty result.
    QList<QStringList> rows(const QString& sql) const
    {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        QList<QStringList> result;
        if (!query.exec(sql))
            return result;
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                   : query.value(i).toString());
            result.append(row);
        }
        return result;
    }

private:
    static QString name() { return QStringLiteral("inspector"); }
    bool m_open = false;
};

// Column name -> declared type, in file order.
QList<QPair<QString, QString>> declaredColumns(const Inspector& db, const QString& table)
{
    QList<QPair<QString, QString>> columns;
    const auto rows = db.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    for (const QStringList& row : rows)
        columns.append({row.at(1), row.at(2)});
    return columns;
}

// Index name -> its columns, each followed by " DESC" when descending.
QStringList indexColumns(const Inspector& db, const QString& index)
{
    QStringList columns;
    const auto rows = db.rows(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(index));
    for (const QStringList& row : rows) {
        if (row.at(5) == u"1") // key columns only, not the row id
            columns.append(row.at(2) + (row.at(3) == u"1" ? QStringLiteral(" DESC") : QString()));
    }
    return columns;
}

} // namespace

class TestTableMaker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyFileHasItsTableAndStoredColumns();
    void declaredTypes_data();
    void declaredTypes();
    void indexes_data();
    void indexes();
    void idHasOneEmptyRowOthersAreEmpty();
    void filesAreInWalMode();
    void rerunReplacesOldFilesAndStaleLog();
    void unwritableFolder_failsWithMessage();
    void toolReportsFailureToTheBuild();

private:
    QString path(const QString& fileName) const { return m_dir.filePath(fileName); }
    QTemporaryDir m_dir;
};

void TestTableMaker::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    // Builds every file once for the tests below. The error text must stay empty on success as
    // well.
    QVERIFY2(TableMaker::createAll(m_dir.path(), &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    // The log is checkpointed and gone once the tool closes each file (checked before any
    // inspection here opens them).
    for (const TableDef* def : Schema::tableFiles()) {
        QVERIFY(!QFile::exists(path(def->fileName) + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(path(def->fileName) + QStringLiteral("-shm")));
    }
    // A connection the tool leaves open would still be listed here under its "tablemaker" prefix.
    for (const QString& name : QSqlDatabase::connectionNames())
        QVERIFY2(!name.startsWith(u"tablemaker"), "the tool left a connection registered");
}

void TestTableMaker::everyFileHasItsTableAndStoredColumns()
{
    // Schema lists seven table files; the tool also writes the postal identifiers' file, which the
    // last test counts.
    QCOMPARE(Schema::tableFiles().size(), 7);
    for (const TableDef* def : Schema::tableFiles()) {
        QVERIFY2(QFile::exists(path(def->fileName)), qPrintable(def->fileName));
        Inspector db(path(def->fileName));
        QVERIFY(db.isOpen());
        const auto tables = db.rows(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name<>'sqlite_sequence'"));
        // The log's file also keeps, in a table of the program's own, what each logged item
        // was and where it went.
        QList<QStringList> expectedTables{{def->name}};
        if (def == &Schema::printDay())
            expectedTables.append({QStringLiteral("PrintDaYItem")});
        QCOMPARE(tables, expectedTables);

        QStringList expected;
        // The expected column order is that of storedFields. Text fields must also declare their
        // size, so a field of size 6 declares VARCHAR(6).
        for (const FieldDef& field : def->storedFields()) {
            expected.append(field.name);
            if (field.type == FieldType::Text) {
                const QString size = QStringLiteral("VARCHAR(%1)").arg(field.size);
                const auto columns = declaredColumns(db, def->name);
                const auto it = std::find_if(columns.cbegin(), columns.cend(),
                                             [&](const auto& c) { return c.first == field.name; });
                QVERIFY2(it != columns.cend(), qPrintable(field.name));
                QCOMPARE(it->second, size);
            }
        }
        QStringList actual;
        for (const auto& column : declaredColumns(db, def->name))
            actual.append(column.first);
        QCOMPARE(actual, expected);
    }
    // Calculated and lookup fields are the program's own; they never reach the file.
    Inspector klient(path(QStringLiteral("Klient.DB")));
    QCOMPARE(klient.rows(QStringLiteral("PRAGMA table_info(\"Klient\")")).size(), 11);
}

void TestTableMaker::declaredTypes_data()
{
    // Each row names a column, its expected declared type, and whether it belongs to the primary
    // key. The key flag is read from table_info's pk field, which is nonzero for key columns.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("key");

    QTest::newRow("Klient key") << "Klient.DB"
                                << "Klient"
                                << "Kod"
                                << "INTEGER" << true;
    QTest::newRow("Klient index") << "Klient.DB"
                                  << "Klient"
                                  << "IndexPost"
                                  << "VARCHAR(6)" << false;
    QTest::newRow("Klient Otkogo") << "Klient.DB"
                                   << "Klient"
                                   << "Otkogo"
                                   << "INTEGER" << false;
    QTest::newRow("MyData Met") << "MyData.DB"
                                << "MyData"
                                << "Met"
                                << "BOOLEAN" << false;
    QTest::newRow("PrintDaY Data") << "PrintDaY.DB"
                                   << "PrintDaY"
                                   << "Data"
                                   << "DATE" << false;
    QTest::newRow("PrintDaY KodKlient") << "PrintDaY.DB"
                                        << "PrintDaY"
                                        << "KodKlient"
                                        << "INTEGER" << false;
    // The id table's id column is text and is not a key.
    QTest::newRow("id without key") << "id.DB"
                                    << "id"
                                    << "id"
                                    << "VARCHAR(128)" << false;
    QTest::newRow("id memo") << "id.DB"
                             << "id"
                             << "Name"
                             << "TEXT" << false;
    QTest::newRow("id picture") << "id.DB"
                                << "id"
                                << "Logo"
                                << "BLOB" << false;
    QTest::newRow("id port") << "id.DB"
                             << "id"
                             << "PortSMTP"
                             << "INTEGER" << false;
    QTest::newRow("info key") << "info.DB"
                              << "info"
                              << "kod"
                              << "INTEGER" << true;
    QTest::newRow("user autoincrement") << "user.db"
                                        << "user"
                                        << "Kod"
                                        << "INTEGER" << true;
    QTest::newRow("user small") << "user.db"
                                << "user"
                                << "Tip"
                                << "SMALLINT" << false;
    QTest::newRow("user time") << "user.db"
                               << "user"
                               << "Time_Close"
                               << "TIME" << false;
}

void TestTableMaker::declaredTypes()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, type);
    QFETCH(bool, key);

    Inspector db(path(file));
    const auto rows = db.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                 [&](const QStringList& r) { return r.at(1) == column; });
    QVERIFY(it != rows.cend());
    QCOMPARE(it->at(2), type);
    // pk is "0" for columns outside the primary key.
    QCOMPARE(it->at(5) != u"0", key);
}

void TestTableMaker::indexes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("columns");

    const QString klient = QStringLiteral("Klient.DB");
    // Each Klient sort order has two indexes, the one ending in 1 ascending and the one ending in
    // 2 descending.
    QTest::newRow("Name1") << klient << "Name1" << QStringList{"Name"};
    QTest::newRow("Name2") << klient << "Name2" << QStringList{"Name DESC"};
    QTest::newRow("Index1") << klient << "Index1" << QStringList{"IndexPost"};
    QTest::newRow("Index2") << klient << "Index2" << QStringList{"IndexPost DESC"};
    QTest::newRow("Adres1") << klient << "Adres1" << QStringList{"Adres"};
    QTest::newRow("Adres2") << klient << "Adres2" << QStringList{"Adres DESC"};
    QTest::newRow("kateg1") << klient << "kateg1" << QStringList{"Kateg"};
    QTest::newRow("kateg2") << klient << "kateg2" << QStringList{"Kateg DESC"};
    QTest::newRow("Prm1") << klient << "Prm1" << QStringList{"Prm"};
    QTest::newRow("Prm2") << klient << "Prm2" << QStringList{"Prm DESC"};
    QTest::newRow("Kateg Name") << "Kateg.db"
                                << "Name" << QStringList{"Name"};
    // A compound index, compared in key order: KodKlient first, then Kod.
    QTest::newRow("PrintDaY n") << "PrintDaY.DB"
                                << "n" << QStringList{"KodKlient", "Kod"};
}

void TestTableMaker::indexes()
{
    QFETCH(QString, file);
    QFETCH(QString, index);
    QFETCH(QStringList, columns);

    Inspector db(path(file));
    QCOMPARE(indexColumns(db, index), columns);
    // No other named indexes than the schema's (automatic ones aside).
    const auto named = db.rows(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"));
    // Klient has ten named indexes, while Kateg and PrintDaY have one each. Automatic indexes have
    // no sql text, so the query leaves them out.
    const int expected = file == u"Klient.DB" ? 10 : 1;
    QCOMPARE(named, QList<QStringList>{{QString::number(expected)}});
}

void TestTableMaker::idHasOneEmptyRowOthersAreEmpty()
{
    for (const TableDef* def : Schema::tableFiles()) {
        Inspector db(path(def->fileName));
        const auto rows = db.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(def->name));
        if (def == &Schema::id()) {
            QCOMPARE(rows.size(), 1);
            // The id table's single row has 13 columns, all NULL.
            QCOMPARE(rows.first(), QStringList(13, QStringLiteral("<null>")));
        } else {
            QVERIFY2(rows.isEmpty(), qPrintable(def->name));
        }
    }
}

void TestTableMaker::filesAreInWalMode()
{
    for (const TableDef* def : Schema::tableFiles()) {
        QFile file(path(def->fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(100);
        QVERIFY(header.startsWith("SQLite format 3"));
        // File format read/write versions 2 mean WAL, kept in the file for every later opener.
        QCOMPARE(int(header.at(18)), 2);
        QCOMPARE(int(header.at(19)), 2);
    }
}

void TestTableMaker::rerunReplacesOldFilesAndStaleLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(TableMaker::createAll(dir.path(), &error), qPrintable(error));

    const QString klient = dir.filePath(QStringLiteral("Klient.DB"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        db.setDatabaseName(klient);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // A row written before the rerun; the rerun must leave the table empty again.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Klient (Kod, Name) VALUES (1, 'old')")));
        db.close();
    }
    // Removed only after the QSqlDatabase handle has gone out of scope, because Qt requires that
    // no handle to a connection is still alive when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // Kateg.db is overwritten with text that is not a database. The rerun must replace it with a
    // real table file carrying its Name index.
    QFile junk(dir.filePath(QStringLiteral("Kateg.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a table file");
    junk.close();
    // A leftover write-ahead log beside info.DB that must not survive the rerun.
    QFile staleLog(dir.filePath(QStringLiteral("info.DB-wal")));
    QVERIFY(staleLog.open(QIODevice::WriteOnly));
    staleLog.write(QByteArray(4096, 'x'));
    staleLog.close();

    QVERIFY2(TableMaker::createAll(dir.path(), &error), qPrintable(error));
    {
        Inspector db(klient);
        QCOMPARE(db.rows(QStringLiteral("SELECT count(*) FROM Klient")),
                 QList<QStringList>{{QStringLiteral("0")}});
    }
    {
        Inspector db(dir.filePath(QStringLiteral("Kateg.db")));
        QCOMPARE(indexColumns(db, QStringLiteral("Name")), QStringList{QStringLiteral("Name")});
    }
    QVERIFY(!staleLog.exists());
}

void TestTableMaker::unwritableFolder_failsWithMessage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file where the folder should be: no folder can be made below it, even as root.
    QFile blocker(dir.filePath(QStringLiteral("system")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The target lies under the plain file "system", so the folder cannot be created.
    const QString target = dir.filePath(QStringLiteral("system/db"));

    QString error;
    QVERIFY(!TableMaker::createAll(target, &error));
    QVERIFY2(error.contains(target), qPrintable(error));
    // Nothing is written when the folder cannot be made.
    QVERIFY(!QFile::exists(target + QStringLiteral("/user.db")));
    // A null error pointer is accepted and the call still fails.
    QVERIFY(!TableMaker::createAll(target, nullptr)); // the message is optional
}

void TestTableMaker::toolReportsFailureToTheBuild()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("system")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess tool;
    // The same blocked path, passed to the built maketables executable.
    tool.start(QStringLiteral(MAKETABLES_PATH), {dir.filePath(QStringLiteral("system/db"))});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // A nonzero exit code stops the build, and the first line on standard error names the problem.
    QVERIFY(tool.exitCode() != 0); // stops the build
    QVERIFY(tool.readAllStandardError().startsWith("maketables: cannot create the folder"));

    // The same QProcess is reused for a folder that can be created; it must succeed with nothing
    // on standard error.
    tool.start(QStringLiteral(MAKETABLES_PATH), {dir.filePath(QStringLiteral("db"))});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    // The seven table files and the postal identifiers' file.
    QStringList files = QDir(dir.filePath(QStringLiteral("db"))).entryList(QDir::Files);
    // The file names mix upper- and lower-case extensions, so they are sorted without regard to
    // case.
    files.sort(Qt::CaseInsensitive);
    QCOMPARE(files, (QStringList{"id.DB", "info.DB", "Kateg.db", "Klient.DB", "MyData.DB",
                                 "PrintDaY.DB", "Shpi.DB", "user.db"}));
}

QTEST_GUILESS_MAIN(TestTableMaker)
#include "tst_tablemaker.moc"
