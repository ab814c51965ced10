/*
 * Builds Paradox tables for the tests from the program's table definitions and writes them with
 * pxlib. tableOf maps each stored FieldDef to a Paradox type and size. write creates the .DB, plus
 * a .MB when a memo or graphic field is present, and lays each row out as one zero-filled record
 * of fixed width before handing it to pxlib. recipient gives a ready Klient row in field order.
 * Texts are encoded with ParadoxCodePage before they are copied into a record, so pxlib only ever
 * receives bytes.
 */
#include "tests/paradox/paradoxfixture.h"

#include "data/fielddef.h"
#include "paradox/paradoxcodepage.h"
#include "paradox/paradoxtable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <vector>

namespace ParadoxFixture {

namespace {

// A memo field takes kMemoLeader + 10 bytes of the record, that is 30.
constexpr int kMemoLeader = 20;

ParadoxFixture::Field fieldOf(const FieldDef& def)
{
    // Starts as Alpha with the definition's size, which Text keeps. Every other type replaces both
    // the Paradox type and the record width.
    Field field{def.name.toLatin1(), ParadoxType::Alpha, def.size};
    switch (def.type) {
    case FieldType::Integer:
        field = {field.name, ParadoxType::Long, 4};
        break;
    case FieldType::AutoIncrement:
        field = {field.name, ParadoxType::AutoIncrement, 4};
        break;
    case FieldType::SmallInt:
        field = {field.name, ParadoxType::Short, 2};
        break;
    case FieldType::Text:
        break;
    case FieldType::Boolean:
        field = {field.name, ParadoxType::Logical, 1};
        break;
    case FieldType::Date:
        field = {field.name, ParadoxType::Date, 4};
        break;
    case FieldType::Time:
        field = {field.name, ParadoxType::Time, 4};
        break;
    case FieldType::Memo:
        field = {field.name, ParadoxType::Memo, kMemoLeader + 10};
        break;
    case FieldType::Picture:
        field = {field.name, ParadoxType::Graphic, 10};
        break;
    }
    return field;
}

bool hasMemo(const Table& table)
{
    for (const Field& field : table.fields) {
        // Graphic counts as well, because both kinds need the .MB blob file.
        if (field.type == ParadoxType::Memo || field.type == ParadoxType::Graphic)
            return true;
    }
    return false;
}

void put(pxdoc_t* doc, const Field& field, const QVariant& value, const ParadoxCodePage& page,
         char* at)
{
    // The caller zero-fills each record, so a value that is not given leaves its bytes at zero.
    if (!value.isValid())
        return; // all zero bytes: an empty value
    switch (field.type) {
    case ParadoxType::Alpha: {
        // Encoded text longer than the field is cut to field.size bytes; a shorter one leaves the
        // remaining bytes zero.
        const QByteArray bytes = page.encode(value.toString()).left(field.size);
        std::memcpy(at, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case ParadoxType::Long:
    case ParadoxType::AutoIncrement:
        PX_put_data_long(doc, at, field.size, value.toInt());
        return;
    case ParadoxType::Short:
        PX_put_data_short(doc, at, field.size, short(value.toInt()));
        return;
    case ParadoxType::Logical:
        PX_put_data_byte(doc, at, field.size, value.toBool() ? 1 : 0);
        return;
    case ParadoxType::Date:
        // Stored as the Julian day minus 1721425, e.g. 2000-01-01 with Julian day 2451545 is
        // written as 730120.
        PX_put_data_long(doc, at, field.size, int(value.toDate().toJulianDay() - 1721425));
        return;
    case ParadoxType::Time:
        // Milliseconds since midnight: 09:00 is written as 32400000.
        PX_put_data_long(doc, at, field.size, value.toTime().msecsSinceStartOfDay());
        return;
    case ParadoxType::Number:
        PX_put_data_double(doc, at, field.size, value.toDouble());
        return;
    case ParadoxType::Memo: {
        QByteArray bytes = page.encode(value.toString());
        PX_put_data_blob(doc, at, field.size, bytes.data(), int(bytes.size()));
        return;
    }
    // Graphic and any other type are left as zero bytes.
    default:
        return;
    }
}

} // namespace

Table tableOf(const TableDef& def, const QList<QVariantList>& rows)
{
    Table table;
    table.fileName = def.fileName;
    for (const FieldDef& field : def.storedFields())
        table.fields.append(fieldOf(field));
    table.rows = rows;
    // One key field when the definition names a key, none otherwise; this later picks between an
    // indexed and a non-indexed file.
    table.primaryKeyFields = def.keyField.isEmpty() ? 0 : 1;
    return table;
}

bool write(const QString& folder, const Table& table, QString* error)
{
    const QString path = QDir(folder).filePath(table.fileName);
    // Any earlier file is removed first, so the table is always created fresh.
    QFile::remove(path);
    pxdoc_t* doc = PX_new();
    auto* fields = static_cast<pxfield_t*>(
        doc->malloc(doc, sizeof(pxfield_t) * size_t(table.fields.size()), "fixture fields"));
    int recordSize = 0;
    for (qsizetype i = 0; i < table.fields.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, table.fields[i].name.constData());
        fields[i].px_ftype = char(table.fields[i].type);
        fields[i].px_flen = table.fields[i].size;
        fields[i].px_fdc = 0;
        // The record width is the sum of the field widths, e.g. a Long (4) and an Alpha of 40 give
        // 44 bytes.
        recordSize += table.fields[i].size;
    }
    const int type = table.primaryKeyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB;
    if (PX_create_file(doc, fields, int(table.fields.size()), QFile::encodeName(path).constData(),
                       type) < 0) {
        *error = QStringLiteral("pxlib cannot create ") + path;
        PX_delete(doc);
        return false;
    }
    // Code page and key count are set only after the file exists; PX_set_value takes them as
    // floats.
    PX_set_value(doc, "codepage", float(table.codePage));
    PX_set_value(doc, "numprimkeys", float(table.primaryKeyFields));
    PX_set_tablename(doc, QFileInfo(path).completeBaseName().toLatin1().constData());
    if (hasMemo(table)) {
        // The .MB sits beside the .DB under the same base name, e.g. id.DB gets id.MB.
        const QString mb =
            QDir(folder).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".MB"));
        QFile::remove(mb);
        if (PX_set_blob_file(doc, QFile::encodeName(mb).constData()) < 0) {
            *error = QStringLiteral("pxlib cannot create ") + mb;
            // The file is already created at this point, so it is closed before the document is
            // deleted.
            PX_close(doc);
            PX_delete(doc);
            return false;
        }
    }
    const ParadoxCodePage page(table.codePage);
    std::vector<char> record(static_cast<size_t>(recordSize));
    for (const QVariantList& row : table.rows) {
        // Cleared for each row so values from the previous row never leak into empty fields.
        std::fill(record.begin(), record.end(), 0);
        char* at = record.data();
        for (qsizetype i = 0; i < table.fields.size(); ++i) {
            // row.value(i) yields an invalid QVariant past the row's end, so short rows leave
            // their trailing fields empty.
            put(doc, table.fields[i], row.value(i), page, at);
            at += table.fields[i].size;
        }
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

QVariantList recipient(int kod, const QString& name, const QString& address)
{
    // The marks are stored as the text "False", not as booleans.
    const QString no = QStringLiteral("False");
    // Kod, Name, Kateg, IndexPost, Adres, Prm, MetPrint, Otkogo, MetOpis, MetZakaz,
    // MetUvedomlenie
    return {kod,
            name,
            QStringLiteral("Клиенты"),
            QStringLiteral("101000"),
            address,
            QVariant(),
            no,
            QVariant(),
            no,
            no,
            no};
}

} // namespace ParadoxFixture
