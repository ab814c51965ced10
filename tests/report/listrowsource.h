#pragma once

#include "report/reportrowsource.h"

#include <QList>
#include <QVariantHash>

// Rows held in memory; the current row is what non-detail sources show.
class ListRowSource : public ReportRowSource
{
public:
    explicit ListRowSource(QList<QVariantHash> rows = {}) : m_rows(std::move(rows)) {}

    void first() override { m_position = 0; }
    bool eof() const override { return m_position >= m_rows.size(); }
    void next() override { ++m_position; }
    QVariant value(const QString& field) const override
    {
        return eof() ? QVariant() : m_rows.at(m_position).value(field);
    }

private:
    QList<QVariantHash> m_rows;
    qsizetype m_position = 0;
};
