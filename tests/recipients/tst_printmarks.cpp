#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/datasource.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "recipients/headertitles.h"
#include "recipients/printmarks.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The recipients' table file, failing every update after the first `allowed` ones.
class FailingStore : public TableStore
{
public:
    FailingStore(std::shared_ptr<TableStore> inner, int allowed)
        : m_inner(std::move(inner)), m_allowed(allowed)
    {}
    void open() override { m_inner->open(); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    QStringList columns() const override { return m_inner->columns(); }
    QList<IndexDef> indexes() const override { return m_inner->indexes(); }
    void loadAll(const RowSink& sink) override { m_inner->loadAll(sink); }
    qint64 insert(const QStringList& c, const QVariantList& v) override
    {
        return m_inner->insert(c, v);
    }
    void update(qint64 rowId, const QStringList& c, const QVariantList& v) override
    {
        if (m_allowed-- <= 0)
            throw DataError(QStringLiteral("Диск заполнен"));
        m_inner->update(rowId, c, v);
    }
    void remove(qint64 rowId) override { m_inner->remove(rowId); }
    void removeWithDetail(qint64 rowId, TableStore& detail, const QString& detailColumn,
                          const QVariant& value) override
    {
        m_inner->removeWithDetail(rowId, detail, detailColumn, value);
    }
    qint64 maxOf(const QString& column) override { return m_inner->maxOf(column); }
    bool changedUnderneath() override { return m_inner->changedUnderneath(); }

private:
    std::shared_ptr<TableStore> m_inner;
    int m_allowed;
};

QStringList simpleMarks(const QString& baseFolder)
{
    TDM dm;
    dm.DataModuleCreate(baseFolder);
    QStringList marks;
    for (dm.Klient()->first(); !dm.Klient()->eof(); dm.Klient()->next())
        marks << dm.Klient()->text(QStringLiteral("MetPrint"));
    return marks;
}

} // namespace

class TestPrintMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A store that fails inside the walk stops it there: earlier rows keep their new mark,
    // later rows their old one, and the list's controls are resumed.
    void markAll_failingStore_stopsAtThatRow_keepsEarlierRows()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        {
            TDM dm;
            dm.DataModuleCreate(install.baseFolder());
            for (const char* name : {"А", "Б", "В", "Г"})
                addTestRecipient(*dm.Klient(), QString::fromUtf8(name));
        }
        Cursor klient(Schema::klient());
        klient.setStore(std::make_shared<FailingStore>(
            std::make_shared<SqliteTableStore>(
                install.databaseFolder(), QStringLiteral("Klient.DB"), QStringLiteral("Klient")),
            2));
        klient.open();
        klient.setIndexName(QStringLiteral("Name1"));
        DataSource source(&klient);
        QSignalSpy changes(&source, &DataSource::dataChange);

        HeaderTitles titles;
        QVERIFY_THROWS_EXCEPTION(DataError, PrintMarks::markAllByTitle(titles, klient));
        QCOMPARE(titles.title(HeaderTitles::NamePrint), QStringLiteral("[x] Печать"));
        QVERIFY(!klient.controlsDisabled());
        // Bound controls heard nothing per row; only the resumption told them.
        QVERIFY(changes.count() <= 2);
        klient.close();
        QCOMPARE(simpleMarks(install.baseFolder()),
                 (QStringList{"True", "True", "False", "False"}));
    }
};

QTEST_MAIN(TestPrintMarks)
#include "tst_printmarks.moc"
