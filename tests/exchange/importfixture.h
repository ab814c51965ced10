#pragma once

#include "data/cursor.h"
#include "data/tdm.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"

#include <QFile>
#include <QStringList>

#include <functional>

// Sheets and tables for the import tests: a sheet from plain rows (from row 3 on, after two
// heading rows) and the recipients as "name|index|address|group|note" lines.
namespace ImportFixture {

inline void fill(SheetData& data, const QList<QStringList>& rows, int firstRow = 3)
{
    data.setCell(1, 1, {QStringLiteral("Список получателей"), false, 0}, 1000000);
    const QStringList headings = {"Получатель", "Индекс", "Адрес", "Группа", "Примечание"};
    for (int c = 0; c < headings.size(); ++c)
        data.setCell(2, c + 1, {headings[c], false, 0}, 1000000);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            data.setCell(firstRow + r, c + 1, {rows[r][c], false, 0}, 1000000);
    }
}

// `count` rows of new recipients, all in one town.
inline QList<QStringList> newRows(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("Новый %1").arg(i), QStringLiteral("101000"),
                     QStringLiteral("Москва")});
    return rows;
}

inline SheetData sheet(const QList<QStringList>& rows, int firstRow = 3)
{
    SheetData data;
    fill(data, rows, firstRow);
    return data;
}

// What the reader program sends for such a sheet, in parts of `partRows` rows: one byte
// array for each write to its pipe. `change`, if given, then stores cells again, as a
// reader that meets rows out of order does.
inline QList<QByteArray> answerParts(const QList<QStringList>& rows, int partRows,
                                     const std::function<void(SheetData&)>& change = {})
{
    QList<QByteArray> parts;
    SheetData data;
    SheetStreamWriter writer(
        data,
        [&parts](const QByteArray& bytes) {
            parts << bytes;
            return true;
        },
        partRows);
    fill(data, rows);
    if (change)
        change(data);
    writer.finish();
    return parts;
}

// A stand-in for the reader program: a script that writes `answer` and then runs `ending`.
inline QString readerScript(const QString& folder, const QByteArray& answer,
                            const QByteArray& ending = "exit 0")
{
    const QString answerPath = folder + QStringLiteral("/answer");
    const QString program = folder + QStringLiteral("/reader");
    QFile file(answerPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size())
        return {};
    file.close();
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\ncat '" + QFile::encodeName(answerPath) + "'\n" + ending + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return program;
}

inline void add(TDM& dm, const QStringList& fields)
{
    Cursor* k = dm.Klient();
    k->insert();
    const QStringList names = {"Name", "IndexPost", "Adres", "Kateg", "Prm"};
    for (int i = 0; i < fields.size(); ++i)
        k->setValue(names[i], fields[i]);
    k->post();
}

// Every recipient in primary order (by key), filter off.
inline QStringList recipients(const QString& baseFolder)
{
    TDM dm;
    dm.DataModuleCreate(baseFolder);
    Cursor* k = dm.Klient();
    k->setIndexName(QString());
    QStringList result;
    for (k->first(); !k->eof(); k->next()) {
        QStringList row;
        for (const char* f : {"Name", "IndexPost", "Adres", "Kateg", "Prm"})
            row << k->text(QLatin1String(f));
        result << row.join(u'|');
    }
    return result;
}

} // namespace ImportFixture
