#include "exchange/recipientimport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/writebatch.h"
#include "platform/spreadsheet/sheetdata.h"

#include <QDir>
#include <QHash>

#include <cmath>
#include <utility>

namespace {

const QString kName = QStringLiteral("Name");
const QString kIndex = QStringLiteral("IndexPost");
const QString kAdres = QStringLiteral("Adres");
const QString kKateg = QStringLiteral("Kateg");
const QString kPrm = QStringLiteral("Prm");

using Key = std::pair<QString, QString>; // name, address

// A sheet text as the field will hold it: cut to the field's width.
QString asStored(const Cursor& klient, const QString& field, const QString& text)
{
    const int index = klient.fieldIndex(field);
    const int size = index >= 0 ? klient.definition().fields.at(index).size : 0;
    if (size <= 0 || text.size() <= size)
        return text;
    int cut = size;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString RecipientImport::indexText(const SheetCell& cell)
{
    if (cell.number && cell.value >= 0 && cell.value < 100000 &&
        cell.value == std::floor(cell.value))
        return QStringLiteral("%1").arg(qint64(cell.value), 6, 10, QLatin1Char('0'));
    return cell.text;
}

RecipientImport::Result RecipientImport::run(const SheetData& sheet, const QString& fileName)
{
    Result result;
    // The rows the list shows, by name and address; kept up to date as rows come and go,
    // so the duplicate check does not walk the table for every sheet row.
    QHash<Key, int> shown;
    const int nameField = m_klient.fieldIndex(kName);
    const int adresField = m_klient.fieldIndex(kAdres);
    const int count = m_klient.recordCount();
    shown.reserve(count + sheet.storedRows());
    for (int i = 0; i < count; ++i)
        ++shown[Key(m_klient.valueAt(i, nameField).toString(),
                    m_klient.valueAt(i, adresField).toString())];

    const int lastRow = std::max(sheet.lastRow(), kFirstRow); // row 3 is read even so
    int inserted = 0;
    WriteBatch batch(m_klient);
    int row = kFirstRow;
    try {
        for (; row <= lastRow; ++row) {
            ++result.rowsRead;
            const QString name = asStored(m_klient, kName, sheet.text(row, 1));
            const QString adres = asStored(m_klient, kAdres, sheet.text(row, 3));
            bool insert = false;
            if (m_klient.isEmpty())
                insert = true;
            else if (name.isEmpty() && adres.isEmpty())
                insert = false;
            else if (shown.value(Key(name, adres)) > 0)
                continue; // a duplicate: no clean-up either
            else
                insert = true;

            bool insertedNow = false;
            if (insert) {
                m_klient.insert();
                m_klient.setValue(kName, sheet.text(row, 1));
                m_klient.setValue(kIndex, indexText(sheet.cell(row, 2)));
                m_klient.setValue(kAdres, sheet.text(row, 3));
                m_klient.setValue(kKateg, sheet.text(row, 4));
                m_klient.setValue(kPrm, sheet.text(row, 5));
                m_klient.post();
                ++shown[Key(m_klient.text(kName), m_klient.text(kAdres))];
                ++inserted;
                ++result.added;
                insertedNow = true;
                if (inserted % 1000 == 0)
                    batch.checkpoint(); // a killed process keeps all but the last rows
                if (m_progress)
                    m_progress(inserted);
            }
            // Clean-up of the current recipient, whichever it is.
            if (!m_klient.isEmpty() && blank(m_klient.text(kName)) &&
                blank(m_klient.text(kIndex)) && blank(m_klient.text(kAdres))) {
                const Key key(m_klient.text(kName), m_klient.text(kAdres));
                m_klient.remove();
                if (--shown[key] <= 0)
                    shown.remove(key);
                if (insertedNow)
                    --result.added;
            }
        }
    } catch (const DataError& e) {
        throw DataError(QStringLiteral("Файл «%1», строка %2: %3")
                            .arg(QDir::toNativeSeparators(fileName))
                            .arg(row)
                            .arg(e.message()));
    }
    try {
        batch.commit();
    } catch (const DataError& e) {
        throw DataError(
            QStringLiteral("Файл «%1»: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    return result;
}
