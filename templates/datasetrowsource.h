#pragma once

#include "report/reportrowsource.h"

#include <QStringList>

class Cursor;

// A shared cursor as a template dataset: only the offered fields can be read; any other
// name reads as empty, never as an error in the middle of a print.
class DatasetRowSource : public ReportRowSource
{
public:
    DatasetRowSource(Cursor& cursor, QStringList fields) : m_cursor(cursor), m_fields(fields) {}

    void first() override;
    bool eof() const override;
    void next() override;
    QVariant value(const QString& field) const override;

private:
    Cursor& m_cursor;
    QStringList m_fields;
};
