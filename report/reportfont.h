#pragma once

#include <QFont>
#include <QString>

// A font as report definitions name it; sizes are in points.
struct ReportFont
{
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toFont() const
    {
        QFont font(family);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        // Layout measures in millimetres and paints at printer resolution: no hinting, so
        // the measured widths hold on every device.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::PreferOutline);
        return font;
    }

    bool operator==(const ReportFont&) const = default;
};
