#include "data/database.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverinstall.h"
#include "tracking/shpi.h"
#include "tracking/shpistore.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QDate kDay(2026, 12, 15);
// Each test its own month's item numbers: the tests share one database.
const QString kRulesPrefix = QStringLiteral("10100101");
const QString kPrefix = QStringLiteral("10100102");

// A seat issuing identifiers in a process of its own, read line by line.
class IssuingSeat
{
public:
    IssuingSeat(const QString& ini, int batch)
    {
        m_process.start(QStringLiteral(ISSUE_CHILD),
                        {QStringLiteral("/nonexistent"), QString::number(batch), ini});
    }
    ~IssuingSeat()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Reads what has arrived; true once the seat said the ranges are used up.
    bool read()
    {
        m_pending += m_process.readAllStandardOutput();
        while (m_pending.contains('\n')) {
            const qsizetype end = m_pending.indexOf('\n');
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.startsWith("exhausted: "))
                m_stop = QString::fromUtf8(line.mid(11));
            else
                m_batches.append(QString::fromLatin1(line).split(u' '));
        }
        return !m_stop.isEmpty();
    }
    // Why the seat stopped issuing; empty while it goes on.
    QString stop() const { return m_stop; }
    QProcess& process() { return m_process; }
    const QList<QStringList>& batches() const { return m_batches; }

private:
    QProcess m_process;
    QByteArray m_pending;
    QList<QStringList> m_batches;
    QString m_stop;
};

} // namespace

// The office's identifiers on a server, issued by several seats at once.
class TestServerShpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_office = std::make_unique<ServerInstall::Office>();
        QVERIFY2(m_office->ready, qPrintable(m_office->error));
    }
    void cleanupTestCase() { m_office.reset(); }

    void rangeRulesHoldOnTheServer()
    {
        ShpiStore store(seat(QStringLiteral("a")));
        const ShpiRange range = store.addRange(Shpi::make(kRulesPrefix, 1), 10, kDay);
        QCOMPARE(range.count, 10);
        // Another seat sees the office's range, and cannot add one over it.
        ShpiStore other(seat(QStringLiteral("b")));
        QCOMPARE(other.remaining(), 10);
        QVERIFY_THROWS_EXCEPTION(DataError, other.addRange(Shpi::make(kRulesPrefix, 5), 3, kDay));
        QCOMPARE(other.issue({7, 8}, kDay),
                 QStringList({Shpi::make(kRulesPrefix, 1), Shpi::make(kRulesPrefix, 2)}));
        QCOMPARE(store.issue({9}, kDay), QStringList{Shpi::make(kRulesPrefix, 3)});
        QVERIFY_THROWS_EXCEPTION(DataError, store.removeUnusedRange(range.kod));
        QVERIFY_THROWS_EXCEPTION(DataError, store.issue(QList<int>(8, 1), kDay));
        QCOMPARE(store.remaining(), 7); // a refused issue takes nothing
        store.removeUnusedRange(store.addRange(Shpi::make(kRulesPrefix, 11), 5, kDay).kod);
        QCOMPARE(other.remaining(), 7);
        // Used up, so that the seats of the next test issue only from their own range.
        QCOMPARE(other.issue(QList<int>(7, 1), kDay).constLast(), Shpi::make(kRulesPrefix, 10));
        QCOMPARE(store.remaining(), 0);
    }

    // Four seats print at once and one is killed mid-run: every identifier of the range is
    // issued exactly once, in the range's order, and whatever a seat was told it got is kept.
    void seatsIssuingAtOnce_oneKilled()
    {
        constexpr int kRange = 600;
        constexpr int kBatch = 3;
        ShpiStore(seat(QStringLiteral("admin"))).addRange(Shpi::make(kPrefix, 1), kRange, kDay);

        QTemporaryDir dir;
        std::vector<std::unique_ptr<IssuingSeat>> seats;
        for (const char* name : {"a", "b", "c", "d"}) {
            const QString ini = dir.filePath(QStringLiteral("%1.ini").arg(QLatin1String(name)));
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ServerInstall::section(m_office->server, m_office->name, QLatin1String(name))
                           .toUtf8());
            file.close();
            seats.push_back(std::make_unique<IssuingSeat>(ini, kBatch));
        }
        // The first seat is killed once it has issued a few batches, whatever it is doing.
        IssuingSeat& victim = *seats.front();
        while (victim.batches().size() < 5) {
            QVERIFY2(victim.process().waitForReadyRead(30000),
                     victim.process().readAllStandardError().constData());
            victim.read();
        }
        victim.process().kill();
        QVERIFY(victim.process().waitForFinished());
        victim.read();
        for (size_t s = 1; s < seats.size(); ++s) {
            while (!seats[s]->read())
                QVERIFY2(seats[s]->process().waitForReadyRead(30000),
                         seats[s]->process().readAllStandardError().constData());
        }

        // Every surviving seat went on until the range was used up: none was refused for
        // issuing at the same moment as another.
        for (size_t s = 1; s < seats.size(); ++s)
            QVERIFY2(seats[s]->stop().startsWith(QStringLiteral("Недостаточно идентификаторов")),
                     qPrintable(seats[s]->stop()));
        QSet<QString> reported;
        for (const auto& seat : seats) {
            for (const QStringList& batch : seat->batches()) {
                QCOMPARE(batch.size(), kBatch);
                for (const QString& value : batch) {
                    QVERIFY2(!reported.contains(value), qPrintable(value + " issued twice"));
                    reported.insert(value);
                }
            }
        }
        QSet<QString> stored;
        const PgResult rows =
            session().exec(QStringLiteral("SELECT value FROM shpi WHERE value LIKE $1"),
                           {QString(kPrefix + u'%')});
        for (int row = 0; row < rows.rows(); ++row)
            stored.insert(rows.text(row, 0));
        QVERIFY(stored.contains(reported));
        // The range is used up in order: its identifiers are exactly the ones stored.
        QSet<QString> range;
        for (int item = 1; item <= kRange; ++item)
            range.insert(Shpi::make(kPrefix, item));
        QCOMPARE(stored, range);
        QCOMPARE(session()
                     .exec(QStringLiteral("SELECT used FROM shpirange WHERE first = $1"),
                           {Shpi::make(kPrefix, 1)})
                     .number(0, 0),
                 kRange);
    }

private:
    Database seat(const QString& name) const { return m_office->seat(name); }
    PgSession& session() const { return *m_office->database.session(); }

    std::unique_ptr<ServerInstall::Office> m_office;
};

QTEST_GUILESS_MAIN(TestServerShpi)
#include "tst_servershpi.moc"
