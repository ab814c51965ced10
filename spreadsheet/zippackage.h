#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A first look at a zip package before a parser unpacks it: which kind of workbook it is,
// and whether its entries stay within the limits once unpacked (a zip bomb does not).
class ZipPackage
{
public:
    enum class Kind
    {
        Xlsx,
        Ods,
        Other
    };

    static bool isZip(const QByteArray& bytes);
    // False with a message in Russian for a damaged or oversized package.
    static bool inspect(const QByteArray& bytes, const ReadLimits& limits, Kind* kind,
                        QString* error);
    // Unpacks every entry in turn, counting what really comes out rather than what the
    // headers claim, and hands it to `visit`, which may stop the walk by returning false
    // with a message.
    using EntryVisitor =
        std::function<bool(const QString& name, QByteArray* contents, QString* error)>;
    static bool unpack(const QByteArray& bytes, const ReadLimits& limits, const EntryVisitor& visit,
                       QString* error);
    // Unpacks every entry and packs them again, uncompressed, into a package whose headers
    // agree with its contents: a parser given it cannot be sent off by a forged size.
    // `filter`, if given, sees each entry's name and contents on the way and may change the
    // contents, returning true when it did.
    using EntryFilter = std::function<bool(const QString& name, QByteArray* contents)>;
    static bool repack(const QByteArray& bytes, const ReadLimits& limits, QByteArray* repacked,
                       QString* error, const EntryFilter& filter = {});
};
