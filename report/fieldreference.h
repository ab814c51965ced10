#pragma once

#include <QList>
#include <QString>

#include <functional>

// Texts of designer templates mix static text with field references written as
// [SOURCE."Field"], for example [RDS_REPORT_HEADER."Name"]. A bracket that does not form a
// reference stays part of the text.
struct FieldReference
{
    QString source;
    QString field;

    // The text cut into pieces: a piece with an empty source is literal text (in field).
    static QList<FieldReference> split(const QString& text);
    // The references of the text, in order.
    static QList<FieldReference> references(const QString& text);
    // The text with each reference replaced by lookup(source, field).
    static QString expand(const QString& text,
                          const std::function<QString(const QString&, const QString&)>& lookup);
    // How a reference is written.
    static QString format(const QString& source, const QString& field);

    bool isLiteral() const { return source.isEmpty(); }
};
