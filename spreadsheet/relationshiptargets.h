#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// liborcus 0.17 follows a package relationship only when its target is written relative to
// the part it starts from ("worksheets/sheet1.xml"); an absolute target
// ("/xl/worksheets/sheet1.xml", as openpyxl writes them) leads nowhere, and the workbook
// reads as empty without a word. Before the parser sees a relationship part, such targets
// are written relative to the part they start from.
class RelationshipTargets
{
public:
    static bool isRelationshipPart(const QString& name);
    // Rewrites the relationship part `name` ("xl/_rels/workbook.xml.rels"). False leaves
    // *out alone: no target to change, or the part is not well-formed.
    static bool makeRelative(const QString& name, const QByteArray& part, QByteArray* out);
    // The target "/a/b/c.xml" as seen from the folder "a/" of the part it starts from:
    // "b/c.xml"; from "x/": "../a/b/c.xml".
    static std::string relative(std::string_view absolute, std::string_view fromFolder);
};
