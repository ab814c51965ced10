#pragma once

#include "data/cursor.h"
#include "data/tdm.h"
#include "spreadsheet/sheetdata.h"

#include <QStringList>

// Sheets and tables for the import tests: a sheet from plain rows (from row 3 on, after two
// heading rows) and the recipients as "name|index|address|group|note" lines.
namespace ImportFixture {

inline SheetData sheet(const QList<QStringList>& rows, int firstRow = 3)
{
    SheetData data;
    data.setCell(1, 1, {QStringLiteral("Список получателей"), false, 0}, 1000000);
    const QStringList headings = {"Получатель", "Индекс", "Адрес", "Группа", "Примечание"};
    for (int c = 0; c < headings.size(); ++c)
        data.setCell(2, c + 1, {headings[c], false, 0}, 1000000);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            data.setCell(firstRow + r, c + 1, {rows[r][c], false, 0}, 1000000);
    }
    return data;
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
