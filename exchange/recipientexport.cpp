/*
 * Exports recipients by streaming cursor rows into the template writer, and picks export file
 * names that do not clash with existing files.
 */
#include "exchange/recipientexport.h"

#include "data/cursor.h"
#include "spreadsheet/xlsxtemplatewriter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

int RecipientExport::run(Cursor& klient, const QString& templatePath, const QString& outputPath,
                         const Progress& progress, QString* error)
{
    // Switching the filter off first means the count, and so the rows written, cover the whole
    // table.
    klient.setFiltered(false);
    const int count = klient.recordCount();
    if (count == 0)
        return 0;
    static const QStringList fields = {QStringLiteral("Name"), QStringLiteral("IndexPost"),
                                       QStringLiteral("Adres"), QStringLiteral("Kateg"),
                                       QStringLiteral("Prm")};
    QList<int> columns;
    for (const QString& field : fields)
        columns.append(klient.fieldIndex(field));
    int written = 0;
    klient.first();
    const bool ok = XlsxTemplateWriter::write(
        templatePath, outputPath, kFirstRow,
        [&](QStringList* cells) {
            // Returning false at the cursor's end tells the writer there are no more rows;
            // progress is reported after next(), from the new record number.
            if (klient.eof())
                return false;
            for (int field : columns)
                cells->append(klient.value(field).toString());
            ++written;
            klient.next();
            if (progress)
                progress(klient.recNo() + 1);
            return true;
        },
        error);
    return ok ? written : -1;
}

QString RecipientExport::newFileName(const QString& folder, const QDate& date)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("Получатели ") + date.toString(Qt::ISODate);
    QString name = dir.filePath(stem + QStringLiteral(".xlsx"));
    // A dangling symlink is not reported by exists(), so isSymLink() also counts as taken; when
    // the plain name is taken, the next try is "… (2).xlsx".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = dir.filePath(QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n));
    return name;
}
