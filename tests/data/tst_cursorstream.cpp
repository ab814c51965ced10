#include "data/cursor.h"
#include "data/cursorstream.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "tests/support/openaddressbook.h"
#include "tests/support/testrecipients.h"

#include <QtTest>

namespace {

// What a walk shows of each row: its key, name and calculated category.
QStringList seenByStream(const Cursor& cursor)
{
    QStringList seen;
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
    for (cursor.first(); !cursor.eof(); cursor.next())
        seen << QStringLiteral("%1 %2|%3")
                    .arg(cursor.value(QStringLiteral("Kod")).toInt())
                    .arg(cursor.text(QStringLiteral("Name")),
                         cursor.text(QStringLiteral("Zakaz_Uvedomlenie")));
    return seen;
}

void order(Cursor& cursor, const QString& index)
{
    if (index == QLatin1String("Kateg field"))
        cursor.setIndexFieldNames(QStringLiteral("Kateg"));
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
        QVERIFY2(m_book.open(), qPrintable(m_book.install.error()));
        Cursor& klient = *m_book.dm.Klient();
        // Names whose order needs the collation: case, Ё with Е, Latin before Cyrillic,
        // equal names (the stored order breaks the tie), an empty and a missing name.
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
        };
        for (const auto& [name, zakaz] : rows)
            addTestRecipient(
                klient, name,
                {{"MetZakaz", zakaz}, {"Kateg", name.isEmpty() ? QString() : name.right(2)}});
        QVERIFY(klient.recordCount() == rows.size());
    }

    // A streamed cursor holds no rows, yet its walk shows what the cursor holding them
    // shows, in the same order and through the same filter.
    void streamedWalk_matchesHeldRows_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::newRow("by name") << "Name1"
                                 << "";
        QTest::newRow("by name, descending") << "Name2"
                                             << "";
        QTest::newRow("stored order") << ""
                                      << "";
        QTest::newRow("by a field's name") << "Kateg field"
                                           << "";
        QTest::newRow("marked, by name") << "Name1"
                                         << "MetZakaz='True'";
        QTest::newRow("marked, descending") << "Name2"
                                            << "MetZakaz='True' or MetPrint='True'";
        QTest::newRow("nobody passes") << "Name1"
                                       << "MetOpis='True'";
    }
    void streamedWalk_matchesHeldRows()
    {
        QFETCH(QString, index);
        QFETCH(QString, filter);
        Cursor& held = *m_book.dm.Klient();
        order(held, index);
        held.setFilter(filter);
        held.setFiltered(!filter.isEmpty());
        const QStringList expected = seenByCursor(held);

        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(m_book.install.baseFolder());
        Cursor& streamed = *streamedModule.Klient();
        QVERIFY(streamed.rowsStreamed());
        QCOMPARE(streamed.recordCount(), 0);
        order(streamed, index);
        streamed.setFilter(filter);
        streamed.setFiltered(!filter.isEmpty());

        QCOMPARE(seenByStream(streamed), expected);
        // A cursor that holds its rows is walked through them.
        QCOMPARE(seenByStream(held), expected);
        held.setFiltered(false);
    }

    void walk_startsAgainFromTheTop()
    {
        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(m_book.install.baseFolder());
        CursorStream stream(*streamedModule.Klient());
        stream.first();
        const QString top = stream.value(QStringLiteral("Name")).toString();
        stream.next();
        QVERIFY(stream.value(QStringLiteral("Name")).toString() != top);
        stream.first();
        QCOMPARE(stream.value(QStringLiteral("Name")).toString(), top);
    }

    void orderByANumber_isRefused()
    {
        TDM streamedModule;
        streamedModule.Klient()->setRowsStreamed(true);
        streamedModule.DataModuleCreate(m_book.install.baseFolder());
        streamedModule.Klient()->setIndexFieldNames(QStringLiteral("Kod"));
        CursorStream stream(*streamedModule.Klient());
        QVERIFY_THROWS_EXCEPTION(DataError, stream.first());
    }

private:
    OpenAddressBook m_book;
};

QTEST_GUILESS_MAIN(TestCursorStream)
#include "tst_cursorstream.moc"
