/*
 * Checks that rows written by one seat on a private PostgreSQL server reach another seat's open
 * klient cursor through a ServerChangeListener. TwoSeats opens seats a and b on the same database
 * and has a listener, opened from seat a's settings, follow a's cursor. Each test then writes
 * through b and waits for a to take the change, either through the outsideChangesTaken signal or
 * by polling the record count. The checks cover a's rows and current row after inserts, edits and
 * deletes, an edit being typed in a bound line edit, and a listener whose connection the server
 * ends.
 */
#include "controls/cursorgridview.h"
#include "controls/cursortablemodel.h"
#include "controls/fieldbinding.h"
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/serverchangelistener.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverseat.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects the Name of every loaded record in the cursor's own record order, so the comparisons
// check order as well as content; with the Name1 index that TwoSeats sets, the expected lists are
// alphabetical.
QStringList names(Cursor& klient)
{
    QStringList list;
    for (int i = 0; i < klient.recordCount(); ++i)
        list.append(klient.valueAt(i, klient.fieldIndex(QStringLiteral("Name"))).toString());
    return list;
}

// Seat A hears the server; seat B writes through a connection of its own.
struct TwoSeats
{
    TwoSeats(const PrivatePgServer& server, const QString& name)
        : a(seatOn(server, name, QStringLiteral("a")), Schema::klient()),
          b(seatOn(server, name, QStringLiteral("b")), Schema::klient())
    {
        QString problem;
        // The listener gets its own seatOn settings for seat a; if it cannot open, the DataError
        // carrying its problem ends the test at once instead of a later wait running out.
        listener = ServerChangeListener::open(seatOn(server, name, QStringLiteral("a")), &problem);
        if (!listener)
            throw DataError(problem);
        listener->follow(&a.cursor);
        a.cursor.setIndexName(QStringLiteral("Name1"));
    }
    Seat a;
    Seat b;
    // Declared last, so it is destroyed before the cursors it follows.
    std::unique_ptr<ServerChangeListener> listener;
};

} // namespace

class TestServerChanges : public ServerTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void otherSeatsChangesAppear_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("current");
        // Each row is B's change to A's rows Г, Б and В, with В current. For example, deleting the
        // current В leaves Б and Г, and A moves onto Г, the row after it.
        QTest::newRow("insert") << "insert" << QStringList{"А", "Б", "В", "Г"} << "В";
        QTest::newRow("edit") << "edit" << QStringList{"Б", "В", "Д"} << "В";
        QTest::newRow("delete") << "delete" << QStringList{"В", "Г"} << "В";
        QTest::newRow("delete current") << "delete current" << QStringList{"Б", "Г"} << "Г";
    }
    void otherSeatsChangesAppear()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(QString, current);
        TwoSeats seats(*m_server, m_name);
        // Added out of alphabetical order, so the sorted lists expected below show the index's
        // order rather than the order of insertion.
        for (const QString name : {"Г", "Б", "В"})
            addRecipient(seats.a.cursor, name);
        QVERIFY(seats.a.cursor.locate(QStringLiteral("Name"), QStringLiteral("В")));
        Cursor& b = seats.b.cursor;
        // B's cursor was loaded when TwoSeats was built, before these rows existed, so it must
        // reload before it can locate Г or В.
        b.refresh();
        // Made before B writes, so no emission that follows B's write can be missed.
        QSignalSpy taken(&seats.a.cursor, &Cursor::outsideChangesTaken);
        if (change == "insert") {
            addRecipient(b, QStringLiteral("А"));
        } else if (change == "edit") {
            QVERIFY(b.locate(QStringLiteral("Name"), QStringLiteral("Г")));
            b.setValue(QStringLiteral("Name"), QStringLiteral("Д"));
            b.post();
        } else {
            QVERIFY(b.locate(QStringLiteral("Name"),
                             change == "delete" ? QStringLiteral("Б") : QStringLiteral("В")));
            b.remove();
        }
        QVERIFY(taken.wait());
        QCOMPARE(names(seats.a.cursor), expected);
        QCOMPARE(seats.a.cursor.text(QStringLiteral("Name")), current);
        // Only the changed rows were read: the next change is told with nothing pending.
        QVERIFY(!seats.a.cursor.takeOutsideChanges());
    }

    // An edit being typed at seat A while seat B changes that row and others: the list keeps
    // the row where it was on the screen and the typing as it is, and then saving meets B's
    // change as a conflict, while dropping the edit shows B's row.
    void pendingEditAndPlaceKept_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }
    void pendingEditAndPlaceKept()
    {
        QFETCH(bool, save);
        TwoSeats seats(*m_server, m_name);
        Cursor& a = seats.a.cursor;
        // Zero-padded numbers keep the sort numeric, so row 150 is Получатель 150.
        for (int i = 0; i < 300; ++i)
            addRecipient(a, QStringLiteral("Получатель %1").arg(i, 3, 10, QLatin1Char('0')));
        CursorTableModel model(&a, {{QStringLiteral("Name"), QStringLiteral("ФИО"), 200}});
        CursorGridView grid(&model);
        // The grid is only a few rows high, so row 150 scrolled to the centre is among few visible
        // rows and a shift of even one row moves it on the screen.
        grid.resize(300, 240);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        a.moveTo(150);
        grid.scrollTo(model.index(150, 0), QAbstractItemView::PositionAtCenter);
        const QString kod = a.text(QStringLiteral("Kod"));
        QLineEdit box;
        new FieldBinding(&a, QStringLiteral("Adres"), &box);
        box.show();
        QTest::keyClicks(&box, QStringLiteral("Lesnaya 5"));
        QCOMPARE(a.state(), Cursor::State::Edit);
        // The current row's pixel position before B's changes; it must be the same afterwards.
        const int y = grid.rowViewportPosition(model.currentRow());
        QVERIFY2(y > 0 && y < grid.viewport()->height(), qPrintable(QString::number(y)));

        Cursor& b = seats.b.cursor;
        b.refresh();
        QVERIFY(b.locate(QStringLiteral("Kod"), kod.toInt()));
        b.setValue(QStringLiteral("Adres"), QStringLiteral("ул. Старая"));
        b.post();
        // Five names sort before Получатель and one deletion falls before row 150. A's count
        // becomes 300 + 5 - 1 = 304, and its current row moves from 150 to 154.
        for (const QString name : {"А1", "А2", "А3", "А4", "А5"})
            addRecipient(b, name);
        QVERIFY(b.locate(QStringLiteral("Name"), QStringLiteral("Получатель 010")));
        b.remove();
        QTRY_COMPARE(a.recordCount(), 304);

        QCOMPARE(a.state(), Cursor::State::Edit);
        QCOMPARE(a.text(QStringLiteral("Kod")), kod);
        QCOMPARE(box.text(), QStringLiteral("Lesnaya 5"));
        QCOMPARE(a.text(QStringLiteral("Adres")), QStringLiteral("Lesnaya 5"));
        QCOMPARE(model.currentRow(), 150 + 5 - 1);
        QCOMPARE(grid.currentIndex().row(), model.currentRow());
        QCOMPARE(grid.rowViewportPosition(model.currentRow()), y);
        if (save) {
            try {
                a.post();
                QFAIL("an edit over another seat's change was stored");
            } catch (const DataError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("другом рабочем месте")),
                         qPrintable(e.message()));
            }
        } else {
            a.cancel();
        }
        QCOMPARE(a.state(), Cursor::State::Browse);
        QCOMPARE(a.text(QStringLiteral("Kod")), kod);
        QCOMPARE(a.text(QStringLiteral("Adres")), QStringLiteral("ул. Старая"));
        QCOMPARE(box.text(), QStringLiteral("ул. Старая"));
    }

    // A listener whose connection is ended says so once, rather than waking for ever.
    void lostConnectionIsReported()
    {
        TwoSeats seats(*m_server, m_name);
        QSignalSpy failed(seats.listener.get(), &ServerChangeListener::failed);
        // From B's session, ends every backend of this database whose most recent query begins
        // with LISTEN, which is the listener's connection.
        seats.b.database.session()->exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE query LIKE 'LISTEN%' AND datname = current_database()"));
        QVERIFY(failed.wait());
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("потеряна")),
                 qPrintable(failed.first().first().toString()));
        // A dead socket still reads as ready: a notifier left on would fire at every pass.
        QCoreApplication::processEvents();
        // Pending events processed after the failure must not emit failed a second time.
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_MAIN(TestServerChanges)
#include "tst_serverchanges.moc"
