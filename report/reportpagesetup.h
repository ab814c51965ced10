#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>

// Paper of a report: a named paper or a custom size, both as the sheet lies after the
// orientation is applied (width x height in mm), plus margins in mm.
struct ReportPageSetup
{
    QSizeF size{210, 297};
    QPageSize::PageSizeId paper = QPageSize::Custom;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{5, 5, 5, 5};

    // Print settings handed to the printer with every run.
    int copies = 1;
    bool duplex = false;

    QPageSize pageSize() const
    {
        if (paper != QPageSize::Custom)
            return QPageSize(paper);
        // QPageSize describes paper upright; the orientation turns it.
        QSizeF upright = size;
        if (orientation == QPageLayout::Landscape)
            upright.transpose();
        return QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }
    // Positions are measured from the edge of the sheet: in full-page mode a printer's
    // unprintable margins neither move the drawing nor get added to the layout's own.
    QPageLayout pageLayout() const
    {
        QPageLayout layout(pageSize(), orientation, QMarginsF(), QPageLayout::Millimeter);
        layout.setMode(QPageLayout::FullPageMode);
        return layout;
    }
    QRectF printableRect() const
    {
        return QRectF(margins.left(), margins.top(),
                      size.width() - margins.left() - margins.right(),
                      size.height() - margins.top() - margins.bottom());
    }
};
