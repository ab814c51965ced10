#include "tests/envelopes/printrunfixture.h"

#include "envelopes/envelopeshpibox.h"
#include "printlog/printlogquery.h"
#include "tests/support/serverseat.h"
#include "tracking/shpi.h"
#include "tracking/shpiprinting.h"
#include "tracking/shpistore.h"

#include <QtTest>

using Kind = ScriptedPrompter::Kind;

namespace {

const QString kPrefix = QStringLiteral("10100101");
const QDate kRunDay(2026, 12, 15);

// A recipient's four marks as a seat reads them: MetPrint, MetZakaz, MetOpis, MetUvedomlenie.
QStringList marksOf(Cursor& klient, const QString& name)
{
    klient.refresh();
    if (!klient.locate(QStringLiteral("Name"), name))
        return {};
    QStringList marks;
    for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
        marks << klient.text(QLatin1String(mark));
    return marks;
}

} // namespace

// A whole print run of one seat on the server, through the envelope dialog, the identifiers,
// the envelopes, the log and the postal forms, while another seat has marks of its own.
class TestServerPrintRun : public ServerTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void printRun_issuesLogsAndClearsOnlyItsSeatsMarks()
    {
        const DatabaseSettings seatA = seatOn(*m_server, m_name, QStringLiteral("a"));
        QString problem;
        const Database database = Database::reach(seatA, {}, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        PrintRunFixture f(database);
        QVERIFY2(f.base.isValid(), qPrintable(f.base.error()));
        f.base.addSender(QStringLiteral("ООО Ромашка"), true);
        f.addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"), true);
        f.addMarked(QStringLiteral("Борисов"), QStringLiteral("MetPrint"));
        f.addMarked(QStringLiteral("Васильев"), QStringLiteral("MetOpis"));
        f.addMarked(QStringLiteral("Григорьев"), QString());
        // Seat b marks recipients of its own, one of them one that seat a prints.
        Seat b(seatOn(*m_server, m_name, QStringLiteral("b")), Schema::klient());
        for (const auto& [name, mark] :
             {std::pair{"Андреев", "MetPrint"}, std::pair{"Григорьев", "MetZakaz"}}) {
            QVERIFY(b.cursor.locate(QStringLiteral("Name"), QString::fromUtf8(name)));
            b.cursor.setValue(QLatin1String(mark), QStringLiteral("True"));
            b.cursor.post();
        }
        const QStringList bAndreevBefore = marksOf(b.cursor, QStringLiteral("Андреев"));
        const QStringList bGrigorievBefore = marksOf(b.cursor, QStringLiteral("Григорьев"));

        ShpiStore store(database);
        store.addRange(Shpi::make(kPrefix, 1), 10, QDate(2026, 12, 1));
        ShpiPrinting shpi(store, f.base.baseFolder());
        EnvelopeShpiBox::addPlaces(shpi, f.output);
        f.run->setShpi(&shpi);
        f.prompter.setDefaultAnswer(true);
        f.runPrint([](QDialog* d) {
            auto* tick = d->findChild<QAbstractButton*>(QStringLiteral("sCheckBoxShpi"));
            QVERIFY(tick);
            tick->click();
            PrintRunFixture::click(d, "sRadioButtonC5");
            PrintRunFixture::click(d, "sBitBtnPrint");
        });
        QVERIFY2(f.prompter.texts(Kind::Error).isEmpty(),
                 qPrintable(f.prompter.texts(Kind::Error).join(u'\n')));
        QCOMPARE(f.prompter.texts(Kind::Information).first(),
                 QStringLiteral("Загрузите конверты C5 в количестве 3 !"));

        // Only seat a's three recipients were printed and logged; the registered and the
        // valuable one carry an identifier each, issued in order.
        const QList<PrintLogEntry> log = PrintLogQuery(database).read(kRunDay, kRunDay);
        QCOMPARE(log.size(), 3);
        QMap<QString, PrintLogEntry> byName;
        for (const PrintLogEntry& entry : log)
            byName.insert(entry.name, entry);
        QCOMPARE(byName.keys(), QStringList({QStringLiteral("Андреев"), QStringLiteral("Борисов"),
                                             QStringLiteral("Васильев")}));
        QCOMPARE(byName[QStringLiteral("Андреев")].shpi, Shpi::make(kPrefix, 1));
        QVERIFY(byName[QStringLiteral("Андреев")].registered);
        QCOMPARE(byName[QStringLiteral("Васильев")].shpi, Shpi::make(kPrefix, 2));
        QCOMPARE(byName[QStringLiteral("Васильев")].kind, PrintLogEntry::Kind::Valuable);
        QVERIFY(byName[QStringLiteral("Борисов")].shpi.isEmpty());
        for (const PrintLogEntry& entry : log) {
            QCOMPARE(entry.razmer, QStringLiteral("C5"));
            QCOMPARE(entry.sender, QStringLiteral("ООО Ромашка"));
        }
        QCOMPARE(store.remaining(), 8);
        PgSession& server = *database.session();
        const PgResult issued = server.exec(
            QStringLiteral("SELECT s.value, k.name FROM shpi s JOIN klient k ON k.kod = "
                           "s.kodklient ORDER BY s.value"));
        QCOMPARE(issued.rows(), 2);
        QCOMPARE(issued.text(0, 1), QStringLiteral("Андреев"));
        QCOMPARE(issued.text(1, 1), QStringLiteral("Васильев"));
        QCOMPARE(server.exec(QStringLiteral("SELECT count(*) FROM printdayitem")).number(0, 0), 3);

        // Every form the marks asked for was printed, and seat a's marks are used up.
        QStringList forms;
        for (const auto& printed : std::as_const(f.forms.printed))
            forms << printed.first;
        QCOMPARE(forms, QStringList({"103", "119", "107"}));
        for (const char* name : {"Андреев", "Борисов", "Васильев"}) {
            const QStringList marks = marksOf(f.klient(), QString::fromUtf8(name));
            QCOMPARE(marks.mid(0, 3), QStringList({"False", "False", "False"}));
            QVERIFY2(marks.value(3) != QStringLiteral("True"), name);
        }
        // The notification blank was printed for Андреев: its mark is emptied.
        QCOMPARE(marksOf(f.klient(), QStringLiteral("Андреев")).value(3), QString());
        // Seat b's marks are as it left them, read afresh from the server.
        Seat bAgain(seatOn(*m_server, m_name, QStringLiteral("b")), Schema::klient());
        QCOMPARE(marksOf(bAgain.cursor, QStringLiteral("Андреев")), bAndreevBefore);
        QCOMPARE(marksOf(bAgain.cursor, QStringLiteral("Григорьев")), bGrigorievBefore);
        QCOMPARE(bAndreevBefore.first(), QStringLiteral("True"));
        QCOMPARE(bGrigorievBefore.at(1), QStringLiteral("True"));
    }
};

QTEST_MAIN(TestServerPrintRun)
#include "tst_serverprintrun.moc"
