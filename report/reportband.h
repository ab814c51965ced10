#pragma once

#include "report/reportelement.h"

#include <QList>

struct ReportBand
{
    enum class Type
    {
        Title,
        Detail,
        Summary,
        PageFooter
    };

    Type type = Type::Detail;
    double height = 0;             // mm; grows when an element grows below it
    QList<ReportElement> elements; // in drawing order, each later one over the earlier ones
};
