/*
 * Checks that a CursorStream walking a cursor whose rows are streamed, so that the cursor holds
 * none, shows the same rows, in the same order and through the same filter, as a cursor that holds
 * them. Each case runs on two engines: the local files of m_book, and a PostgreSql server behind
 * m_serverBook. initTestCase fills both with the same recipients. The walk of the held cursor,
 * read through Cursor::value and Cursor::text, gives the expected list. For each case a fresh
 * module is made, with streaming switched on before DataModuleCreate. Other cases check that
 * first() starts a walk again and that ordering on Kod throws DataError.
 */
#include "data/cursor.h"
#include "data/cursorstream.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "tests/support/openaddressbook.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testrecipients.h"

#include <QtTest>

#include <array>

namespace {

// What a walk shows of each row: its key, name and calculated category.
QStringList seenByStream(const Cursor& cursor)
{
    QStringList seen;
    // The stream is built from a const cursor. seenByCursor instead moves the cursor itself with
    // first and next. Both format each row alike, for example Kod 3, Name "Smith" and category c
    // as "3 Smith|c", so the two lists compare entry by entry.
    CursorStream stream(cursor);
    for (stream.first(); !stream.eof(); stream.next())
        seen << QStringLiteral("%1 %2|%3")
                    .arg(stream.value(QStringLiteral("Kod")).toInt())
                    .arg(stream.value(QStringLiteral("Name")).toString(),
                         stream.value(QStringLiteral("Zakaz_Uvedomlenie")).toString());
    return seen;
}

QStringList seenByCursor(Cursor& cursor)
{
    QStringList seen;
    // Reads through text() where seenByStream reads value().toString(), so a match also shows that
    // the two ways of reading agree.
    for (cursor.first(); !cursor.eof(); cursor.next())
        seen << QStringLiteral("%1 %2|%3")
                    .arg(cursor.value(QStringLiteral("Kod")).toInt())
                    .arg(cursor.text(QStringLiteral("Name")),
                         cursor.text(QStringLiteral("Zakaz_Uvedomlenie")));
    return seen;
}

// An index ending in " field" is a field list for setIndexFieldNames. Anything else, the empty
// string included, is passed on as an index name. Example: "Kateg field" loses its last six
// characters and gives "Kateg".
void order(Cursor& cursor, const QString& index)
{
    if (index.endsWith(QLatin1String(" field")))
        cursor.setIndexFieldNames(index.chopped(6));
    else
        cursor.setIndexName(index);
}

} // namespace

class TestCursorStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The install's own error is the failure message, so a broken setup says why.
        QVERIFY2(m_book.open(), qPrintable(m_book.install.error()));
        // Both books get the same fourteen rows, so the files case and the server case compare the
        // same data.
        addRecipients(*m_book.dm.Klient());
        // The same recipients on a server, whose walk sorts on the server itself.
        m_office = std::make_unique<ServerInstall::Office>();
        QVERIFY2(m_office->ready, qPrintable(m_office->error));
        m_serverBook = std::make_unique<OpenAddressBook>();
        // The server book's install is pointed at the office's server through an ini section
        // before it is opened, and the open must then land on PostgreSql.
        QVERIFY(ServerInstall::writeIni(
            m_serverBook->install.baseFolder(),
            ServerInstall::section(m_office->server, m_office->name, QStringLiteral("a"))));
        QVERIFY(m_serverBook->open());
        QCOMPARE(m_serverBook->dm.database().engine(), Database::Engine::PostgreSql);
        addRecipients(*m_serverBook->dm.Klient());
    }
    void cleanupTestCase()
    {
        // The server book goes first, while the office it is connected to still exists.
        m_serverBook.reset();
        m_office.reset();
    }

    // A streamed cursor holds no rows, yet its walk shows what the cursor holding them
    // shows, in the same order and through the same filter.
    void streamedWalk_matchesHeldRows_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        // Each case is a row label, an index (empty for stored order, or a field list ending in "
        // field") and a filter. An empty filter leaves filtering off.
        const QList<std::array<const char*, 3>> cases = {
            {"by name", "Name1", ""},
            {"by name, descending", "Name2", ""},
            {"stored order", "", ""},
            {"by a field's name", "Kateg field", ""},
            {"marked, by name", "Name1", "MetZakaz='True'"},
            {"marked, descending", "Name2", "MetZakaz='True' or MetPrint='True'"},
            {"nobody passes", "Name1", "MetOpis='True'"},
            {"by a seat's mark", "MetZakaz field", ""},
        };
        // Every case runs on both engines, which gives sixteen rows labelled like "server: by
        // name".
        for (const bool server : {false, true}) {
            for (const auto& [name, index, filter] : cases)
                QTest::addRow("%s: %s", server ? "server" : "files", name)
                    << server << QString::fromUtf8(index) << QString::fromUtf8(filter);
        }
    }
    void streamedWalk_matchesHeldRows()
    {
        QFETCH(bool, server);
        QFETCH(QString, index);
        QFETCH(QString, filter);
        // The held cursor is shared by every row, so its order and filter are set anew each time,
        // and filtering is switched off again at the end.
        OpenAddressBook& book = server ? *m_serverBook : m_book;
        Cursor& held = *book.dm.Klient();
        order(held, index);
        held.setFilter(filter);
        held.setFiltered(!filter.isEmpty());
        const QStringList expected = seenByCursor(held);

        // A fresh module for each row, with streaming switched on before DataModuleCreate opens
        // its tables.
        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(book.install.baseFolder());
        Cursor& streamed = *streamedModule.Klient();
        QVERIFY(streamed.rowsStreamed());
        // Streamed, the cursor reports no rows, although the table holds the fourteen added in
        // initTestCase.
        QCOMPARE(streamed.recordCount(), 0);
        order(streamed, index);
        streamed.setFilter(filter);
        streamed.setFiltered(!filter.isEmpty());

        QCOMPARE(seenByStream(streamed), expected);
        // A cursor that holds its rows is walked through them.
        QCOMPARE(seenByStream(held), expected);
        // Switches filtering off, so later rows and tests see every row of the shared cursor.
        held.setFiltered(false);
    }

    void walk_startsAgainFromTheTop_data() { engines(); }
    void walk_startsAgainFromTheTop()
    {
        QFETCH(bool, server);
        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(book(server).install.baseFolder());
        CursorStream stream(*streamedModule.Klient());
        stream.first();
        const QString top = stream.value(QStringLiteral("Name")).toString();
        // The second row must show a different name, or the return to the top below would prove
        // nothing.
        stream.next();
        QVERIFY(stream.value(QStringLiteral("Name")).toString() != top);
        // A second first() must bring the walk back to the same top row.
        stream.first();
        QCOMPARE(stream.value(QStringLiteral("Name")).toString(), top);
    }

    void orderByANumber_isRefused_data() { engines(); }
    void orderByANumber_isRefused()
    {
        QFETCH(bool, server);
        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(book(server).install.baseFolder());
        // Ordering on Kod is refused when the walk begins at first(), not when the stream is built
        // on the next line.
        streamedModule.Klient()->setIndexFieldNames(QStringLiteral("Kod"));
        CursorStream stream(*streamedModule.Klient());
        QVERIFY_THROWS_EXCEPTION(DataError, stream.first());
    }

private:
    // Data for tests that vary only in the engine.
    static void engines()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("files") << false;
        QTest::newRow("server") << true;
    }
    OpenAddressBook& book(bool server) { return server ? *m_serverBook : m_book; }

    // Names whose order needs the collation: case, Ё with Е, Latin before Cyrillic, equal
    // names (the stored order breaks the tie), an empty and a missing name, and a letter
    // whose upper case is longer (ß is SS, so Straße comes before Strasst).
    static void addRecipients(Cursor& klient)
    {
        const QList<std::pair<QString, QString>> rows = {
            {QStringLiteral("ёлкин"), QStringLiteral("True")},
            {QStringLiteral("Елкин"), QStringLiteral("False")},
            {QStringLiteral("Smith"), QStringLiteral("True")},
            {QStringLiteral("иванов"), QStringLiteral("True")},
            {QStringLiteral("Иванов"), QStringLiteral("True")},
            {QString(), QStringLiteral("True")},
            {QStringLiteral("Жуков"), QStringLiteral("False")},
            {QStringLiteral("Иванов"), QStringLiteral("True")},
            {QStringLiteral("аксенов"), QStringLiteral("True")},
            {QStringLiteral("Яшин"), QStringLiteral("True")},
            {QStringLiteral("Strasst"), QStringLiteral("False")},
            {QStringLiteral("Straße"), QStringLiteral("True")},
            {QStringLiteral("Ïle"), QStringLiteral("False")},
            {QStringLiteral("Іваненко"), QStringLiteral("True")},
        };
        // Kateg takes the last two characters of the name, and stays empty for the empty name. For
        // example "Яшин" gets "ин".
        for (const auto& [name, zakaz] : rows)
            addTestRecipient(
                klient, name,
                {{"MetZakaz", zakaz}, {"Kateg", name.isEmpty() ? QString() : name.right(2)}});
        // All fourteen rows must be stored, the duplicate "Иванов" included.
        QCOMPARE(klient.recordCount(), rows.size());
    }

    OpenAddressBook m_book;
    std::unique_ptr<ServerInstall::Office> m_office;
    std::unique_ptr<OpenAddressBook> m_serverBook;
};

QTEST_GUILESS_MAIN(TestCursorStream)
#include "tst_cursorstream.moc"
