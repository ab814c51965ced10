#pragma once

#include "data/dataerror.h"
#include "data/tablestore.h"

#include <limits>
#include <memory>

// A real table store whose updates (or inserts) fail after the first `allowed` ones, as on a
// full disk: shows what the program keeps and tells when a store fails.
class FailingStore : public TableStore
{
public:
    enum class Fails
    {
        Updates,
        Inserts
    };

    FailingStore(std::shared_ptr<TableStore> inner, int allowed, Fails fails = Fails::Updates)
        : m_inner(std::move(inner)), m_allowed(allowed), m_fails(fails)
    {}
    void open() override { m_inner->open(); }
    void close() override { m_inner->close(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    QStringList columns() const override { return m_inner->columns(); }
    QList<IndexDef> indexes() const override { return m_inner->indexes(); }
    void loadAll(const RowSink& sink) override { m_inner->loadAll(sink); }
    qint64 insert(const QStringList& c, const QVariantList& v) override
    {
        failIf(Fails::Inserts);
        return m_inner->insert(c, v);
    }
    void update(qint64 rowId, const QStringList& c, const QVariantList& v) override
    {
        failIf(Fails::Updates);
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
    void beginBatch() override { m_inner->beginBatch(); }
    void commitBatch() override { m_inner->commitBatch(); }
    void rollbackBatch() override { m_inner->rollbackBatch(); }
    // From now on updates succeed again (room was made on the disk).
    void allowAll() { m_allowed = std::numeric_limits<int>::max(); }

private:
    void failIf(Fails operation)
    {
        if (operation == m_fails && m_allowed-- <= 0)
            throw DataError(QStringLiteral("Диск заполнен"));
    }

    std::shared_ptr<TableStore> m_inner;
    int m_allowed;
    Fails m_fails;
};
