/*
 * Checks that values written by TableStore into the Prm column of Klient end up with the same
 * SQLite storage class and literal as Qt's QSQLITE driver gives them. The helpers each open their
 * own named connection on the table file, write or read one row by Kod, and remove that connection
 * once the QSqlDatabase has left its scope. For each data row, Qt writes the reference under key
 * 1. The store then writes the value by insert under key 2 and by update over earlier text under
 * key 3, and both must match the reference. A second test checks that a duplicate-key insert
 * throws a DataError naming the table and the cause, and that the store accepts writes afterwards.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tablestore.h"
#include "tests/support/openaddressbook.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// How the file holds the note of a recipient: its SQLite type and literal.
QString storedPrm(const QString& file, qint64 kod)
{
    // Stays empty when the file does not open or no row has that Kod, which callers treat as
    // failure.
    QString result;
    {
        // A connection name of its own keeps this reader apart from the store's connection to the
        // same file.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // typeof gives the storage class and quote the SQL literal, so text, blob and number
            // differ in the result; a NULL reads back as "null NULL".
            q.prepare(QStringLiteral("SELECT typeof(Prm) || ' ' || quote(Prm) FROM Klient "
                                     "WHERE Kod=?"));
            q.addBindValue(kod);
            if (q.exec() && q.next())
                result = q.value(0).toString();
        }
    }
    // Removed only after the inner scope has destroyed db and q, since Qt warns when a connection
    // still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return result;
}

// The same value written through Qt's own SQLite driver, as files have always been written.
QString storedByQt(const QString& file, qint64 kod, const QVariant& value)
{
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO Klient (Kod, Prm) VALUES (?, ?)"));
            q.addBindValue(kod);
            q.addBindValue(value);
            // The result is not checked here; a failed insert shows up as an empty string from
            // storedPrm.
            q.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    // Reading back through storedPrm gives the reference the same form as the rows the store
    // writes.
    return storedPrm(file, kod);
}

} // namespace

// Rows are written straight through the SQLite library: every kind of value must land in
// the file exactly as Qt's driver stores it, by insert and by update alike.
class TestSqliteStatement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows separate a null from an empty QString and cover unpaired surrogates, an embedded
    // NUL, integer widths, bool, double, blobs and Qt date and time types, each of which must come
    // out identical to Qt's write.
    void values_storedAsQtStoresThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("no value") << QVariant();
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text") << QVariant(QStringLiteral("Тула, ул. Льва Толстого 😀"));
        QTest::newRow("plain text") << QVariant(QStringLiteral("Tula, 300000"));
        QTest::newRow("text with a NUL")
            << QVariant(QString(QStringLiteral("a")) + QChar(0) + u'b');
        QTest::newRow("lone surrogate")
            << QVariant(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
        QTest::newRow("surrogate at the end") << QVariant(QStringLiteral("a") + QChar(0xD83D));
        QTest::newRow("int") << QVariant(-7);
        // 1 << 40 does not fit in 32 bits, so this row checks the value is stored at full width.
        QTest::newRow("long long") << QVariant(qlonglong(1) << 40);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("bytes") << QVariant(QByteArray("A\0B", 3));
        QTest::newRow("null bytes") << QVariant(QByteArray());
        QTest::newRow("date") << QVariant(QDate(2026, 12, 15));
        QTest::newRow("null date") << QVariant(QDate());
        QTest::newRow("time") << QVariant(QTime(9, 5, 7, 12));
        QTest::newRow("date and time")
            << QVariant(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 1, 250)));
    }
    void values_storedAsQtStoresThem()
    {
        QFETCH(QVariant, value);
        OpenAddressBook book;
        QVERIFY(book.open());
        const QString file = book.install.databaseFolder() + QStringLiteral("/Klient.DB");
        TableStore& store = *book.dm.Klient()->store();
        // Key 1 holds Qt's reference write, and keys 2 and 3 are written by the store into the
        // same table.
        const QString expected = storedByQt(file, 1, value);
        // An empty reference means the helper connection failed, so it must not count as a match.
        QVERIFY(!expected.isEmpty());

        store.insert({QStringLiteral("Kod"), QStringLiteral("Prm")}, {qlonglong(2), value});
        QCOMPARE(storedPrm(file, 2), expected);
        // Key 3 starts as text so that the update has to replace it, with a null too.
        store.insert({QStringLiteral("Kod"), QStringLiteral("Prm")},
                     {qlonglong(3), QStringLiteral("прежнее")});
        store.update(3, {QStringLiteral("Prm")}, {value});
        QCOMPARE(storedPrm(file, 3), expected);
    }

    void failedWrite_namesTheTableAndTheCause()
    {
        OpenAddressBook book;
        QVERIFY(book.open());
        TableStore& store = *book.dm.Klient()->store();
        // The first insert with Kod 5 succeeds, and the second breaks the key's uniqueness.
        store.insert({QStringLiteral("Kod")}, {qlonglong(5)});
        try {
            store.insert({QStringLiteral("Kod")}, {qlonglong(5)});
            QFAIL("a second row with the same key must be refused");
        } catch (const DataError& e) {
            // The message must carry the table name, the store's own wording and SQLite's UNIQUE
            // text in any case; it is printed when the check fails.
            QVERIFY2(e.message().contains(u"Klient") &&
                         e.message().contains(u"не удалось "
                                              u"добавить") &&
                         e.message().contains(u"UNIQUE", Qt::CaseInsensitive),
                     qPrintable(e.message()));
        }
        // The statement is ready again after the failure.
        store.insert({QStringLiteral("Kod")}, {qlonglong(6)});
        // A maximum of 6 proves that the insert after the failure was stored.
        QCOMPARE(store.maxOf(QStringLiteral("Kod")), 6);
    }
};

QTEST_GUILESS_MAIN(TestSqliteStatement)
#include "tst_sqlitestatement.moc"
