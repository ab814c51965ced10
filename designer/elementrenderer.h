#pragma once

#include "report/reportdocument.h"

#include <QList>
#include <QString>

class QPainter;
struct TemplateElement;

// Draws one template element in the designer the way the report engine prints it; field
// references show as their field names in brackets.
class ElementRenderer
{
public:
    // The draw operations of the element, in mm from the element's top-left corner.
    static QList<DrawOp> ops(const TemplateElement& element, const QString& templateFolder);
    // Paints ops onto a painter whose coordinates are millimetres.
    static void paint(QPainter& painter, const QList<DrawOp>& ops);
};
