/*
 * Exercises the PostgreSQL side of the data layer against the private server and database that
 * ServerTestCase provides as m_server and m_name. The tests cover reading the [database] ini
 * section, opening with a fall back to table files, and creating the schema. They also cover keys
 * given by seats inserting at once, marks kept apart per seat in klientmarks, bulk walks as single
 * transactions and paged loads. Further tests bring an older schema up to date, refuse conflicting
 * edits, copy a table-files address book and clear a dead owner's server. Most tests open one Seat
 * per seat name from seatOn, each with its own session, and check the server directly through
 * PgSession::exec.
 */
#include "data/cursor.h"
#include "data/database.h"
#include "data/databasesettings.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "data/serverschema.h"
#include "data/tablestore.h"
#include "data/writebatch.h"
#include "exchange/recipientimport.h"
#include "recipients/printmarks.h"
#include "spreadsheet/sheetdata.h"
#include "tests/support/killedchild.h"
#include "tests/support/openaddressbook.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverseat.h"
#include "tests/support/testrecipients.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

namespace {

// Writes text as UTF-8 to marvento.ini in dir, replacing any earlier file, and returns the path
// whether or not the open succeeded; the path is good only while dir lives.
QString writeIni(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.filePath(QStringLiteral("marvento.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}

} // namespace

class TestServerDatabase : public ServerTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void settings_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("problem"); // a part of the message; empty: accepted
        QTest::addColumn<QString>("sslMode");
        // A file with no [database] section is accepted with an empty sslMode. Every other failing
        // row breaks one rule, and the message must name it: the engine, a password kept in the
        // file, a port above 65535, a missing name, or sslmode=require to a remote host.
        QTest::newRow("no section") << "[shpi]\nprint=true\n"
                                    << ""
                                    << "";
        QTest::newRow("unknown engine") << "[database]\nengine=oracle\n"
                                        << "oracle"
                                        << "";
        QTest::newRow("password") << "[database]\nengine=postgresql\nname=m\npassword=x\n"
                                  << "пароль"
                                  << "";
        QTest::newRow("bad port") << "[database]\nengine=postgresql\nname=m\nport=70000\n"
                                  << "70000"
                                  << "";
        QTest::newRow("no name") << "[database]\nengine=postgresql\n"
                                 << "name"
                                 << "";
        QTest::newRow("remote without check")
            << "[database]\nengine=postgresql\nname=m\nhost=db.office\nsslmode=require\n"
            << "сертификат"
            << "";
        // A remote host with no sslmode given gets verify-full, while a file with no host gets
        // none. The engine name is matched without regard to case, since PostgreSQL and postgresql
        // are both accepted.
        QTest::newRow("remote default") << "[database]\nengine=postgresql\nname=m\nhost=db.office\n"
                                        << ""
                                        << "verify-full";
        QTest::newRow("local socket") << "[database]\nengine=PostgreSQL\nname=m\n"
                                      << ""
                                      << "";
    }
    void settings()
    {
        QFETCH(QString, ini);
        QFETCH(QString, problem);
        QFETCH(QString, sslMode);
        QTemporaryDir dir;
        QString found;
        // read reports problems through found rather than failing outright, and an empty found
        // means the settings were accepted.
        const DatabaseSettings settings = DatabaseSettings::read(writeIni(dir, ini), &found);
        if (problem.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found));
            QCOMPARE(settings.sslMode, sslMode);
        } else {
            QVERIFY2(found.contains(problem), qPrintable(found));
            // A wrong setting leaves the table files, never a half-set server.
            QCOMPARE(settings.engine, DatabaseSettings::Engine::TableFiles);
        }
    }

    // Each failure at start names what failed and gives back the table files.
    void startFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        // An empty host, user or name takes the private server's own value. /nonexistent is a
        // socket folder that does not exist, and postgres is a database that takes the login but
        // holds none of the program's tables.
        QTest::newRow("unreachable") << "/nonexistent"
                                     << ""
                                     << ""
                                     << "недоступен";
        QTest::newRow("unknown role") << ""
                                      << "nobody"
                                      << ""
                                      << "отказал во входе";
        QTest::newRow("no such database") << ""
                                          << ""
                                          << "missing"
                                          << "отказал во входе";
        QTest::newRow("no tables") << ""
                                   << ""
                                   << "postgres"
                                   << "нет таблиц программы";
    }
    void startFailures()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        // The final two-argument arg fills %3 and %4 together, with the name first and then the
        // user.
        const QString ini = writeIni(
            dir,
            QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\n"
                           "user=%4\n")
                .arg(host.isEmpty() ? m_server->socketFolder() : host)
                .arg(m_server->port())
                .arg(name.isEmpty() ? m_name : name, user.isEmpty() ? m_server->user() : user));
        QString found;
        const Database database = Database::open(ini, dir.path(), &found);
        QVERIFY2(found.contains(problem), qPrintable(found));
        QCOMPARE(database.engine(), Database::Engine::TableFiles);
        QVERIFY(!database.session());
    }

    void startsOnPreparedServer()
    {
        QTemporaryDir dir;
        const QString ini = writeIni(
            dir,
            QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\nuser=%4\n")
                .arg(m_server->socketFolder())
                .arg(m_server->port())
                .arg(m_name, m_server->user()));
        QString problem;
        // With the server's socket folder, port, database name and user, open reports no problem
        // and picks the PostgreSql engine.
        const Database database = Database::open(ini, dir.path(), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(database.engine(), Database::Engine::PostgreSql);
    }

    void initRefusesDatabaseWithTables()
    {
        QString problem;
        const Database database = Database::reach(seatOn(*m_server, m_name, "a"), {}, &problem);
        Seat seat(seatOn(*m_server, m_name, "a"), Schema::klient());
        addRecipient(seat.cursor, QStringLiteral("Иванов"));
        // create must refuse a database that already holds the program's tables. The refresh
        // afterwards reads the server again and still finds Иванов, so the refusal dropped
        // nothing.
        QVERIFY_THROWS_EXCEPTION(DataError, ServerSchema::create(*database.session()));
        seat.cursor.refresh();
        QCOMPARE(seat.cursor.recordCount(), 1);
    }

    // Seats inserting at once by the key rule: every row stored, no key twice.
    void seatsInsertingAtOnce_data()
    {
        QTest::addColumn<int>("seats");
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void seatsInsertingAtOnce()
    {
        QFETCH(int, seats);
        const int perSeat = 40;
        std::vector<std::thread> threads;
        // Failures are counted atomically and checked only after the joins, because a QTest check
        // inside a thread would merely return from the lambda.
        QAtomicInt failures;
        for (int s = 0; s < seats; ++s) {
            // Each thread opens its own Seat and so its own connection. s is captured by value
            // because the loop variable moves on before the thread reads it.
            threads.emplace_back([&, s] {
                try {
                    Seat seat(seatOn(*m_server, m_name, QString::number(s)), Schema::klient());
                    for (int i = 0; i < perSeat; ++i)
                        addRecipient(seat.cursor, QStringLiteral("seat %1 row %2").arg(s).arg(i));
                } catch (const DataError& e) {
                    qWarning("%s", qPrintable(e.message()));
                    failures.fetchAndAddRelaxed(1);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(failures.loadRelaxed(), 0);
        Seat reader(seatOn(*m_server, m_name, "reader"), Schema::klient());
        QCOMPARE(reader.cursor.recordCount(), seats * perSeat);
        QSet<int> keys;
        for (reader.cursor.first(); !reader.cursor.eof(); reader.cursor.next())
            keys.insert(reader.cursor.value(QStringLiteral("Kod")).toInt());
        QCOMPARE(keys.size(), seats * perSeat);
        // Every key is distinct and the largest equals the count: four seats give 160 rows whose
        // largest key is 160.
        QCOMPARE(*std::max_element(keys.begin(), keys.end()), seats * perSeat);
    }

    void marksBelongToTheSeat()
    {
        // Seat b opens after the insert, so its cursor already holds Иванов when a marks it.
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        addRecipient(a.cursor, QStringLiteral("Иванов"));
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        // a's cursor stays on the row it has just added, so the mark goes to Иванов.
        a.cursor.setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
        a.cursor.post();
        b.cursor.refresh();
        QCOMPARE(b.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("False"));
        b.cursor.setValue(QStringLiteral("MetZakaz"), QStringLiteral("True"));
        b.cursor.post();
        // A fresh seat a reads back from the server. It must find its own MetPrint kept and must
        // not see b's MetZakaz.
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(again.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("True"));
        QCOMPARE(again.cursor.text(QStringLiteral("MetZakaz")), QStringLiteral("False"));
        // A seat's marks do not count as a change of the shared row for anybody.
        b.cursor.setValue(QStringLiteral("Name"), QStringLiteral("Петров"));
        b.cursor.post();
        QCOMPARE(b.cursor.text(QStringLiteral("MetZakaz")), QStringLiteral("True"));
    }

    // Marking and clearing every row at once: rows with marks already, rows without, and
    // another seat's marks on the same recipients.
    void markAllAndClearAll_keepEachSeatsMarks()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        for (const char* name : {"Иванов", "Петров", "Сидоров"})
            addRecipient(a.cursor, QString::fromUtf8(name));
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        b.cursor.first();
        b.cursor.setValue(QStringLiteral("MetZakaz"), QStringLiteral("True"));
        b.cursor.post();
        // Counts the klientmarks rows stored for one seat, whatever their values.
        const auto rowsOf = [&](const char* seat) {
            return a.database.session()
                ->exec(QStringLiteral("SELECT count(*) FROM klientmarks WHERE seat = $1"),
                       {QString::fromLatin1(seat)})
                .number(0, 0);
        };
        // Clearing what was never set stores nothing: a missing row reads as unset.
        PrintMarks::setSimpleOnVisibleRows(a.cursor, false);
        QCOMPARE(rowsOf("a"), 0);
        a.cursor.first();
        // Gives a's first row another mark before mark all, so that mark all meets one row that
        // already has a mark row and two that have none.
        a.cursor.setValue(QStringLiteral("MetUvedomlenie"), QStringLiteral("True"));
        a.cursor.post();
        PrintMarks::setSimpleOnVisibleRows(a.cursor, true);
        // Marking every row leaves one klientmarks row per recipient for seat a, three in all.
        QCOMPARE(rowsOf("a"), 3);
        Seat marked(seatOn(*m_server, m_name, "a"), Schema::klient());
        for (marked.cursor.first(); !marked.cursor.eof(); marked.cursor.next())
            QCOMPARE(marked.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("True"));
        // Clearing sets MetPrint to False on every row but must leave a's MetUvedomlenie and b's
        // MetZakaz on the first row as they were.
        PrintMarks::setSimpleOnVisibleRows(a.cursor, false);
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        Seat other(seatOn(*m_server, m_name, "b"), Schema::klient());
        QStringList seen;
        // Steps both cursors together, which assumes that both list the same three rows in the
        // same order.
        for (again.cursor.first(), other.cursor.first(); !again.cursor.eof();
             again.cursor.next(), other.cursor.next()) {
            seen.append(again.cursor.text(QStringLiteral("MetPrint")) +
                        again.cursor.text(QStringLiteral("MetUvedomlenie")) +
                        other.cursor.text(QStringLiteral("MetPrint")) +
                        other.cursor.text(QStringLiteral("MetZakaz")));
        }
        // Each string joins a's MetPrint and MetUvedomlenie, then b's MetPrint and MetZakaz.
        QCOMPARE(seen, QStringList({QStringLiteral("FalseTrueFalseTrue"),
                                    QStringLiteral("FalseFalseFalseFalse"),
                                    QStringLiteral("FalseFalseFalseFalse")}));
    }

    // A bulk walk that writes a row's mark more than once stores the last value.
    void markWrittenTwiceInAWalk_keepsTheLast()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        for (const char* name : {"Иванов", "Петров"})
            addRecipient(a.cursor, QString::fromUtf8(name));
        const auto marks = [](Cursor& klient) {
            QStringList seen;
            for (klient.first(); !klient.eof(); klient.next())
                seen.append(klient.text(QStringLiteral("Name")) + u'=' +
                            klient.text(QStringLiteral("MetPrint")));
            seen.sort();
            return seen;
        };
        {
            // All three passes write inside one batch, so each row's mark is written three times
            // before anything is committed.
            WriteBatch batch(a.cursor, WriteBatch::OnFailure::AllOrNothing);
            for (int pass = 0; pass < 3; ++pass) {
                for (a.cursor.first(); !a.cursor.eof(); a.cursor.next()) {
                    const bool ivanov = a.cursor.text(QStringLiteral("Name")) == u"Иванов";
                    a.cursor.edit();
                    // Gives True for Иванов and False for Петров in passes 0 and 1, and the other
                    // way round in pass 2. For Иванов in pass 2, (false == true) gives False.
                    a.cursor.setValue(QStringLiteral("MetPrint"), (pass < 2) == ivanov
                                                                      ? QStringLiteral("True")
                                                                      : QStringLiteral("False"));
                    a.cursor.post();
                }
            }
            batch.commit();
        }
        const QStringList expected{QStringLiteral("Иванов=False"), QStringLiteral("Петров=True")};
        QCOMPARE(marks(a.cursor), expected);
        // A fresh seat reads from the server, so the committed value is checked as well as the
        // cursor's copy.
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(marks(again.cursor), expected);
    }

    // Another seat deletes the last recipient while a seat's first mark all runs, either
    // way round: the mark all stores the others' marks, and the deleted one's key, taken
    // again by a new recipient, comes without a mark.
    void recipientDeletedDuringFirstMarkAll_leavesNoMarks_data()
    {
        QTest::addColumn<bool>("deletionFirst");
        QTest::newRow("the deletion waits for the mark all") << false;
        QTest::newRow("the mark all waits for the deletion") << true;
    }
    void recipientDeletedDuringFirstMarkAll_leavesNoMarks()
    {
        QFETCH(bool, deletionFirst);
        {
            // The set-up seat lives in its own block, so its connection is closed before the race.
            // The three recipients take keys 1 to 3, and gone is Сидоров's key.
            Seat setUp(seatOn(*m_server, m_name, "a"), Schema::klient());
            for (const char* name : {"Иванов", "Петров", "Сидоров"})
                addRecipient(setUp.cursor, QString::fromUtf8(name));
        }
        const int gone = 3;
        Seat other(seatOn(*m_server, m_name, "b"), Schema::klient());
        PgSession& deleter = *other.database.session();
        Seat watcher(seatOn(*m_server, m_name, "w"), Schema::klient());
        // True while the backend with this pid waits on a lock, as pg_stat_activity shows it to
        // the watcher's session.
        const auto waitsForLock = [&](qint64 pid) {
            return watcher.database.session()
                       ->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = "
                                             "$1 AND wait_event_type = 'Lock'"),
                              {pid})
                       .number(0, 0) == 1;
        };
        const QString deletion = QStringLiteral("DELETE FROM klient WHERE kod = $1");
        QString failure;
        if (deletionFirst) {
            // The marking seat lives in a thread of its own, since its walk waits.
            std::promise<qint64> loaded;
            // loaded carries the marking seat's backend pid to the test thread, and go holds the
            // walk back until the deletion is open but not yet committed.
            std::promise<void> go;
            std::thread marking([&] {
                try {
                    Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
                    loaded.set_value(a.database.session()
                                         ->exec(QStringLiteral("SELECT pg_backend_pid()"))
                                         .number(0, 0));
                    go.get_future().wait();
                    PrintMarks::setSimpleOnVisibleRows(a.cursor, true);
                } catch (const DataError& e) {
                    // On failure loaded is set to 0, so the test thread does not wait for ever. If
                    // the pid was already set, set_value throws future_error, which is caught.
                    failure = e.message();
                    try {
                        loaded.set_value(0);
                    } catch (const std::future_error&) {
                        // Told already: the walk failed.
                    }
                }
            });
            const qint64 pid = loaded.get_future().get();
            if (pid == 0) {
                marking.join();
                QFAIL(qPrintable(failure));
            }
            // The deletion of key 3 stays uncommitted, so the mark all started by go must wait on
            // that row's lock, which waitsForLock then sees.
            deleter.exec(QStringLiteral("BEGIN"));
            deleter.exec(deletion, {gone});
            go.set_value();
            const bool waited = QTest::qWaitFor([&] { return waitsForLock(pid); });
            // Commit and join come before any check. A failing QVERIFY returns from the test, and
            // destroying a thread that is still joinable calls std::terminate, while the walk
            // stays blocked until this commit.
            deleter.exec(QStringLiteral("COMMIT"));
            marking.join();
            QVERIFY(waited);
        } else {
            Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
            // The batch marks every row without committing, so those rows stay locked in its
            // transaction.
            WriteBatch batch(a.cursor, WriteBatch::OnFailure::AllOrNothing);
            for (a.cursor.first(); !a.cursor.eof(); a.cursor.next()) {
                a.cursor.edit();
                a.cursor.setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
                a.cursor.post();
            }
            const qint64 pid = deleter.exec(QStringLiteral("SELECT pg_backend_pid()")).number(0, 0);
            QString deletionFailure;
            // The deletion runs on a thread of its own because it blocks on the batch's lock. The
            // batch commits only once the deleter is seen waiting.
            std::thread deleting([&] {
                try {
                    deleter.exec(deletion, {gone});
                } catch (const DataError& e) {
                    deletionFailure = e.message();
                }
            });
            const bool waited = QTest::qWaitFor([&] { return waitsForLock(pid); });
            try {
                batch.commit();
            } catch (const DataError& e) {
                failure = e.message();
            }
            deleting.join();
            QVERIFY(waited);
            QCOMPARE(deletionFailure, QString());
        }
        QCOMPARE(failure, QString());
        const PgResult marks = watcher.database.session()->exec(
            QStringLiteral("SELECT string_agg(seat || kod, ',' ORDER BY kod) FROM klientmarks"));
        // Either way round, only keys 1 and 2 carry a's mark, and the deleted recipient left no
        // mark row behind.
        QCOMPARE(marks.text(0, 0), QStringLiteral("a1,a2"));
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        // The new recipient gets key 3 again, so any mark left behind for that key would show on
        // it.
        addRecipient(again.cursor, QStringLiteral("Новиков"));
        QCOMPARE(again.cursor.value(QStringLiteral("Kod")).toInt(), gone);
        Seat reloaded(seatOn(*m_server, m_name, "a"), Schema::klient());
        QVERIFY(reloaded.cursor.locate(QStringLiteral("Kod"), gone));
        QCOMPARE(reloaded.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("False"));
    }

    // Every seat's marks go with their recipient: a deletion by the program or by hand
    // removes them, a changed key takes them along.
    void recipientsMarks_goWithTheRecipient()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        for (const char* name : {"Иванов", "Петров", "Сидоров", "Орлов"})
            addRecipient(a.cursor, QString::fromUtf8(name));
        PrintMarks::setSimpleOnVisibleRows(a.cursor, true);
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        PrintMarks::setSimpleOnVisibleRows(b.cursor, true);
        QVERIFY(a.cursor.locate(QStringLiteral("Kod"), 2));
        // Key 2 is removed through the program. Keys 3 and 4 are deleted, and key 1 is changed to
        // 10, by plain SQL on b's session, so those marks must follow by the server's own rules.
        a.cursor.remove();
        PgSession& session = *b.database.session();
        session.exec(QStringLiteral("DELETE FROM klient WHERE kod IN (3, 4)"));
        session.exec(QStringLiteral("UPDATE klient SET kod = 10 WHERE kod = 1"));
        // Only key 10's marks remain, one for each seat, listed by seat and then by key.
        QCOMPARE(session
                     .exec(QStringLiteral("SELECT string_agg(seat || kod, ',' ORDER BY seat, kod) "
                                          "FROM klientmarks"))
                     .text(0, 0),
                 QStringLiteral("a10,b10"));
    }

    // A table larger than the pages a load fetches, its rows on the server out of their
    // numbers' order: every row once, with this seat's marks, in the cursor's order. A load
    // inside another table's bulk walk on the same session leaves that walk's transaction
    // to it.
    void loadOfManyPages_takesEveryRowOnce()
    {
        // More rows than one page of a load takes.
        const int count = 12001;
        {
            Seat setUp(seatOn(*m_server, m_name, "a"), Schema::klient());
            PgSession& session = *setUp.database.session();
            session.exec(QStringLiteral("INSERT INTO klient (kod, name) SELECT g, 'Получатель ' "
                                        "|| g FROM generate_series(1, $1::int) g"),
                         {count});
            // Updated rows move to the table's end on the server.
            session.exec(QStringLiteral("UPDATE klient SET name = name || '!' WHERE kod <= 100"));
            // Seat a marks every seventh key, from 7 up to 11998, while b marks every row, so the
            // load must take only this seat's marks.
            session.exec(QStringLiteral("INSERT INTO klientmarks (seat, kod, metprint) SELECT "
                                        "$1, g, 'True' FROM generate_series(7, $2::int, 7) g"),
                         {QStringLiteral("a"), count});
            session.exec(QStringLiteral("INSERT INTO klientmarks (seat, kod, metprint) SELECT "
                                        "'b', g, 'True' FROM generate_series(1, $1::int) g"),
                         {count});
        }
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        {
            // The walk opens a transaction on a's session. The row added inside it, key 12002,
            // must be seen by a load on that same session and must vanish with the rollback.
            WriteBatch walk(a.cursor, WriteBatch::OnFailure::AllOrNothing);
            a.database.session()->exec(
                QStringLiteral("INSERT INTO klient (kod, name) VALUES ($1, 'Не сохранится')"),
                {count + 1});
            Cursor loaded(Schema::klient());
            loaded.setStore(a.database.openTable(Schema::klient().fileName, Schema::klient().name));
            loaded.open();
            QCOMPARE(loaded.recordCount(), count + 1);
            int expected = 1;
            // Keys must come as 1, 2, 3 and onward in order, even though the updated rows 1 to 100
            // lie at the table's end on the server.
            for (loaded.first(); !loaded.eof(); loaded.next(), ++expected) {
                const int kod = loaded.value(QStringLiteral("Kod")).toInt();
                QCOMPARE(kod, expected);
                // True only for multiples of 7 up to 12001; the walk's row 12002 has no mark.
                QCOMPARE(loaded.text(QStringLiteral("MetPrint")), kod % 7 == 0 && kod <= count
                                                                      ? QStringLiteral("True")
                                                                      : QStringLiteral("False"));
            }
        } // the walk is rolled back
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        // Still 12001 rows, so the load left the walk's transaction for the walk to roll back.
        QCOMPARE(again.cursor.recordCount(), count);
    }

    // A server made by an earlier version: an owner's start brings its tables up to date,
    // a seat given only the rows starts on them as they are, and the marks stay.
    void olderServer_isUpdatedByItsOwnersStart()
    {
        // The psql script below turns the schema into an older one. It removes the fillfactor from
        // klientmarks, replaces the two triggers with a foreign key that cascades on delete, and
        // creates a role rowsonly with rights on rows and sequences only.
        QString output;
        // An earlier version's marks: no room kept on their pages, and a reference to the
        // recipient where the triggers are now.
        QVERIFY2(m_server->psql(QStringLiteral("ALTER TABLE klientmarks RESET (fillfactor); "
                                               "DROP TRIGGER klient_marks_gone ON klient; "
                                               "DROP TRIGGER klient_marks_moved ON klient; "
                                               "ALTER TABLE klientmarks ADD FOREIGN KEY (kod) "
                                               "REFERENCES klient (kod) ON DELETE CASCADE; "
                                               "CREATE ROLE rowsonly LOGIN; "
                                               "GRANT USAGE ON SCHEMA public TO rowsonly; "
                                               "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL "
                                               "TABLES IN SCHEMA public TO rowsonly; "
                                               "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public "
                                               "TO rowsonly;"),
                                &output, m_name),
                 qPrintable(output));
        {
            // Seat a's marked Иванов, key 1, must survive each of the starts below.
            Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
            addRecipient(a.cursor, QStringLiteral("Иванов"));
            a.cursor.setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
            a.cursor.post();
        }
        // Returns the storage options of klientmarks joined by commas, or an empty text when it
        // has none.
        const auto options = [&] {
            Seat reader(seatOn(*m_server, m_name, "reader"), Schema::klient());
            return reader.database.session()
                ->exec(QStringLiteral("SELECT COALESCE(array_to_string(reloptions, ','), '') "
                                      "FROM pg_class WHERE relname = 'klientmarks'"))
                .text(0, 0);
        };
        // Opens as the given user with seat a. Returns the problem text, which is empty on
        // success, or files when open fell back to the table files.
        const auto start = [&](const QString& user) {
            QTemporaryDir dir;
            const QString ini = writeIni(
                dir, QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\n"
                                    "user=%4\nseat=a\n")
                         .arg(m_server->socketFolder())
                         .arg(m_server->port())
                         .arg(m_name, user));
            QString problem;
            const Database database = Database::open(ini, dir.path(), &problem);
            return database.engine() == Database::Engine::PostgreSql ? problem
                                                                     : QStringLiteral("files");
        };
        // Builds one line giving the number of foreign keys on klientmarks, the number of
        // klient_marks_ triggers, and every mark as seat followed by key.
        const auto state = [&] {
            Seat reader(seatOn(*m_server, m_name, "reader"), Schema::klient());
            return reader.database.session()
                ->exec(QStringLiteral(
                    "SELECT (SELECT count(*) FROM pg_constraint WHERE conrelid = "
                    "'klientmarks'::regclass AND contype = 'f') || ' references, ' || (SELECT "
                    "count(*) FROM pg_trigger WHERE tgname LIKE 'klient_marks_%') || ' triggers, "
                    "marks ' || COALESCE((SELECT string_agg(seat || kod, ',' ORDER BY seat, kod) "
                    "FROM klientmarks), '')"))
                .text(0, 0);
        };
        // A seat with the rows only marks every recipient and deletes one, by the reference.
        DatabaseSettings rowsOnly = seatOn(*m_server, m_name, "r");
        rowsOnly.user = QStringLiteral("rowsonly");
        // r adds Петров, key 2, marks every row, then deletes key 2. The r2 mark must go with it,
        // whether through the cascade or through the triggers.
        const auto markAllAndDeleteTheSecond = [&] {
            Seat r(rowsOnly, Schema::klient());
            addRecipient(r.cursor, QStringLiteral("Петров"));
            PrintMarks::setSimpleOnVisibleRows(r.cursor, true);
            QVERIFY(r.cursor.locate(QStringLiteral("Kod"), 2));
            r.cursor.remove();
        };
        // The rows-only role starts without a problem and leaves the options as they were. The
        // state afterwards still shows the reference and no triggers.
        QCOMPARE(start(QStringLiteral("rowsonly")), QString());
        QCOMPARE(options(), QString());
        markAllAndDeleteTheSecond();
        QCOMPARE(state(), QStringLiteral("1 references, 0 triggers, marks a1,r1"));
        // The owner's start sets a fillfactor and replaces the reference with the two triggers. A
        // second owner's start also succeeds, and the marks a1 and r1 survive both.
        QCOMPARE(start(m_server->user()), QString());
        QVERIFY2(options().startsWith(QStringLiteral("fillfactor=")), qPrintable(options()));
        QCOMPARE(state(), QStringLiteral("0 references, 2 triggers, marks a1,r1"));
        QCOMPARE(start(m_server->user()), QString());
        markAllAndDeleteTheSecond();
        QCOMPARE(state(), QStringLiteral("0 references, 2 triggers, marks a1,r1"));
        // a's first row is Иванов, still marked, and clearing it through the updated schema stores
        // False.
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(a.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("True"));
        PrintMarks::setSimpleOnVisibleRows(a.cursor, false);
        Seat again(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(again.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("False"));
    }

    void conflictingEditIsRefused()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        addRecipient(a.cursor, QStringLiteral("Иванов"));
        // b's cursor loads Иванов before a changes the name, so b's post works from a stale row.
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        a.cursor.setValue(QStringLiteral("Name"), QStringLiteral("Петров"));
        a.cursor.post();
        b.cursor.setValue(QStringLiteral("Name"), QStringLiteral("Сидоров"));
        try {
            b.cursor.post();
            QFAIL("an edit over another seat's change was stored");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("другом рабочем месте")),
                     qPrintable(e.message()));
        }
        // The seat sees the row as it now is.
        QCOMPARE(b.cursor.text(QStringLiteral("Name")), QStringLiteral("Петров"));
        // Once a deletes the row, b's edit of it is refused as well, and the row drops out of b's
        // list.
        a.cursor.remove();
        b.cursor.setValue(QStringLiteral("Name"), QStringLiteral("Сидоров"));
        QVERIFY_THROWS_EXCEPTION(DataError, b.cursor.post());
        QCOMPARE(b.cursor.recordCount(), 0);
    }

    void anotherSeatsChangeIsSeen()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        addRecipient(a.cursor, QStringLiteral("Иванов"));
        QVERIFY(!a.cursor.store()->changedUnderneath()); // its own write is no news
        // b's store, opened before a's write, reports the change made on another connection, and
        // refresh then loads both rows.
        QVERIFY(b.cursor.store()->changedUnderneath());
        addRecipient(a.cursor, QStringLiteral("Петров"));
        b.cursor.refresh();
        QCOMPARE(b.cursor.recordCount(), 2);
    }

    // An import sends its new rows in one stream at its end: every character a text may
    // hold arrives as typed, an empty cell stays apart from a missing value, and the seat
    // reads the new rows' marks as unset.
    void importedTextsArriveAsTyped()
    {
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        // The names hold a tab, line breaks, a carriage return and backslash sequences. Two of
        // those sequences are read by PostgreSQL's COPY text format as a null and as the end of
        // data.
        const QStringList names = {QStringLiteral("Tab\there"), QStringLiteral("Строка\nвторая\r"),
                                   QStringLiteral("C:\\dir\\N"), QStringLiteral("\\N"),
                                   QStringLiteral("\\.")};
        SheetData sheet;
        int row = RecipientImport::kFirstRow;
        for (const QString& name : names) {
            // Column 1 fills Name and column 3 fills Adres, as the checks below read them.
            sheet.setCell(row, 1, SheetCell{name}, 100);
            sheet.setCell(row, 3, SheetCell{QStringLiteral("ул. «Новая»\t№ 1")}, 100);
            ++row;
        }
        RecipientImport(a.cursor).run(sheet, QStringLiteral("list.xlsx"));
        Seat fresh(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(fresh.cursor.recordCount(), names.size());
        QCOMPARE(a.cursor.recordCount(), names.size());
        QStringList read;
        for (fresh.cursor.first(); !fresh.cursor.eof(); fresh.cursor.next()) {
            read.append(fresh.cursor.text(QStringLiteral("Name")));
            QCOMPARE(fresh.cursor.text(QStringLiteral("Adres")),
                     QStringLiteral("ул. «Новая»\t№ 1"));
            // The fresh seat and a's cursor must agree value by value at each position, so the
            // rows a added to its own list are exactly what the server stored.
            const int position = fresh.cursor.recNo();
            for (int field = 0; field < fresh.cursor.fieldCount(); ++field)
                QCOMPARE(fresh.cursor.value(field), a.cursor.valueAt(position, field));
        }
        QStringList expected = names;
        // Sorted, because the cursor's order need not be the sheet's order.
        read.sort();
        expected.sort();
        QCOMPARE(read, expected);
    }

    // A bulk walk is one transaction on the server: a row refused part way leaves neither
    // the server nor the seat's list holding any of the walk's writes.
    void bulkWalkFailingHalfWayLeavesNothing_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("mark all") << false;
        QTest::newRow("import") << true;
    }
    void bulkWalkFailingHalfWayLeavesNothing()
    {
        QFETCH(bool, import);
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        for (int i = 1; i <= 5; ++i)
            addRecipient(a.cursor, QStringLiteral("Получатель %1").arg(i));
        QString output;
        // Server triggers refuse any mark for key 3 and any recipient named Отказ. Mark all
        // therefore fails on its third row, and the import fails on the third of its four new
        // rows.
        QVERIFY2(m_server->psql(
                     "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "RAISE EXCEPTION 'отказ'; END $$; CREATE TRIGGER refuse BEFORE INSERT OR "
                     "UPDATE ON klientmarks FOR EACH ROW WHEN (NEW.kod = 3) EXECUTE FUNCTION "
                     "refuse(); CREATE TRIGGER refuse BEFORE INSERT ON klient FOR EACH ROW WHEN "
                     "(NEW.name = 'Отказ') EXECUTE FUNCTION refuse()",
                     &output, m_name),
                 qPrintable(output));
        if (import) {
            SheetData sheet;
            int row = RecipientImport::kFirstRow;
            for (const char* name : {"Новый 1", "Новый 2", "Отказ", "Новый 3"})
                sheet.setCell(row++, 1, SheetCell{QString::fromUtf8(name)}, 100);
            RecipientImport walk(a.cursor);
            QVERIFY_THROWS_EXCEPTION(DataError, walk.run(sheet, QStringLiteral("list.xlsx")));
        } else {
            QVERIFY_THROWS_EXCEPTION(DataError, PrintMarks::setSimpleOnVisibleRows(a.cursor, true));
        }
        // Nothing from the walk stays on the server: there are still five recipients and no True
        // mark.
        PgSession& server = *a.database.session();
        QCOMPARE(server.exec(QStringLiteral("SELECT count(*) FROM klient")).number(0, 0), 5);
        QCOMPARE(server
                     .exec(QStringLiteral("SELECT count(*) FROM klientmarks WHERE metprint = "
                                          "'True'"))
                     .number(0, 0),
                 0);
        // The seat's list is back as it was before the walk too: in browse state, with no mark on
        // any row.
        QCOMPARE(a.cursor.recordCount(), 5);
        QCOMPARE(a.cursor.state(), Cursor::State::Browse);
        for (a.cursor.first(); !a.cursor.eof(); a.cursor.next())
            QCOMPARE(a.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("False"));
    }

    void copyBringsEveryRowAndTheSeatsMarks()
    {
        // A table-files book with two recipients, of which only Иванов is marked.
        OpenAddressBook book;
        QVERIFY(book.open());
        addTestRecipient(*book.dm.Klient(), QStringLiteral("Иванов"),
                         {{"MetPrint", QStringLiteral("True")}});
        addTestRecipient(*book.dm.Klient(), QStringLiteral("Петров"));
        QString problem;
        const Database server = Database::reach(seatOn(*m_server, m_name, "a"), {}, &problem);
        // Copies into the server as seat a; counts pairs each table name with the number of rows
        // it copied.
        const auto counts =
            ServerCopy::copy(book.dm.database(), *server.session(), QStringLiteral("a"));
        QVERIFY(counts.contains({QStringLiteral("Klient"), 2}));
        QVERIFY(counts.contains({QStringLiteral("id"), 1}));
        Seat a(seatOn(*m_server, m_name, "a"), Schema::klient());
        QCOMPARE(a.cursor.recordCount(), 2);
        QVERIFY(a.cursor.locate(QStringLiteral("Name"), QStringLiteral("Иванов")));
        QCOMPARE(a.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("True"));
        // Seat b sees the copied mark as unset, because it was stored for seat a only.
        Seat b(seatOn(*m_server, m_name, "b"), Schema::klient());
        QVERIFY(b.cursor.locate(QStringLiteral("Name"), QStringLiteral("Иванов")));
        QCOMPARE(b.cursor.text(QStringLiteral("MetPrint")), QStringLiteral("False"));
        // The key rule goes on from the copied keys.
        addRecipient(b.cursor, QStringLiteral("Сидоров"));
        // New keys carry on from the copied keys 1 and 2 with 3.
        QCOMPARE(b.cursor.value(QStringLiteral("Kod")).toInt(), 3);
        // A second copy would double the book: refused.
        QVERIFY_THROWS_EXCEPTION(DataError, ServerCopy::copy(book.dm.database(), *server.session(),
                                                             QStringLiteral("a")));
    }

    // A row the server cannot take, late in the copy, leaves the server as it was.
    void copyIsAllOrNothing()
    {
        OpenAddressBook book;
        QVERIFY(book.open());
        addTestRecipient(*book.dm.Klient(), QStringLiteral("Иванов"));
        {
            // Older files do not hold texts to their declared size; the server does.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "overlong");
            db.setDatabaseName(book.install.databaseFolder() + QStringLiteral("/info.DB"));
            QVERIFY(db.open());
            QSqlQuery insert(db);
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO info (kod, Info) VALUES (1, '%1')")
                                    .arg(QString(300, u'x'))));
        }
        // The QSqlDatabase and the query are out of scope by now, as removeDatabase needs;
        // otherwise Qt warns that the connection is still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("overlong"));
        QString problem;
        const Database server = Database::reach(seatOn(*m_server, m_name, "a"), {}, &problem);
        QVERIFY_THROWS_EXCEPTION(DataError, ServerCopy::copy(book.dm.database(), *server.session(),
                                                             QStringLiteral("a")));
        // The valid recipient Иванов is not on the server either, so the copy fails as a whole.
        QCOMPARE(server.session()->exec(QStringLiteral("SELECT count(*) FROM klient")).number(0, 0),
                 0);
    }

    // The rights the README gives the program's role: its own schema, nothing more.
    void programNeedsOnlyItsOwnSchema()
    {
        QString output;
        // Creates a separate database, owned, where the role clerk has its own schema as its
        // search path. Public rights to connect to owned and to create in schema public are taken
        // away.
        QVERIFY2(m_server->createDatabase(QStringLiteral("owned"), &output), qPrintable(output));
        QVERIFY2(m_server->psql(QStringLiteral("CREATE ROLE clerk LOGIN; "
                                               "CREATE SCHEMA clerk AUTHORIZATION clerk; "
                                               "ALTER ROLE clerk IN DATABASE owned SET "
                                               "search_path = clerk; "
                                               "REVOKE ALL ON DATABASE owned FROM PUBLIC; "
                                               "GRANT CONNECT ON DATABASE owned TO clerk; "
                                               "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"),
                                &output, QStringLiteral("owned")),
                 qPrintable(output));
        DatabaseSettings clerk = seatOn(*m_server, QStringLiteral("owned"), "a");
        clerk.user = QStringLiteral("clerk");
        QString problem;
        const Database database = Database::reach(clerk, {}, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Creating the schema as clerk must work with only those rights, and missingTables must
        // then find nothing lacking.
        ServerSchema::create(*database.session());
        QVERIFY(ServerSchema::missingTables(*database.session()).isEmpty());
        Seat a(clerk, Schema::klient());
        addRecipient(a.cursor, QStringLiteral("Иванов"));
        a.cursor.setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
        a.cursor.post();
        // Every table landed in its schema, none anywhere else.
        const PgResult tables = database.session()->exec(
            QStringLiteral("SELECT schemaname, tableowner, count(*) FROM pg_tables WHERE "
                           "schemaname NOT IN ('pg_catalog', 'information_schema') GROUP BY 1, 2"));
        // The query returns a single group, so every table lies in schema clerk and is owned by
        // clerk.
        QCOMPARE(tables.rows(), 1);
        QCOMPARE(tables.text(0, 0), QStringLiteral("clerk"));
        QCOMPARE(tables.text(0, 1), QStringLiteral("clerk"));
    }

    // A test killed with its server running leaves it behind; the next private server clears
    // it away, and leaves the servers of living owners (this test's own) alone.
    void leftoverServer_ofADeadOwner_isCleared()
    {
        // Runs the pgowner_child program, which starts a private server and writes its pid and
        // socket folder. Returns what the child wrote before it was killed, which leaves its
        // server behind.
        const QByteArray word = wordBeforeKill(QStringLiteral(PGOWNER_CHILD), {});
        const QList<QByteArray> parts = word.split(' ');
        QVERIFY2(parts.size() == 2 && parts[0].toLongLong() > 0, word.constData());
        const QString folder = QString::fromLocal8Bit(parts[1]);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/data/postmaster.pid")));
        // clearLeftovers must report at least one server cleared, and the dead owner's folder must
        // be gone. This test's own running server keeps its data folder and still answers a query.
        QVERIFY(PrivatePgServer::clearLeftovers() >= 1);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo::exists(m_server->socketFolder() + QStringLiteral("/data")));
        QVERIFY(m_server->psql(QStringLiteral("SELECT 1")));
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestServerDatabase)
#include "tst_serverdatabase.moc"
