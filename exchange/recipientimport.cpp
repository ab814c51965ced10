#include "exchange/recipientimport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/writebatch.h"
#include "recipients/controlssuspension.h"
#include "spreadsheet/sheetdata.h"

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

// The widest text a field holds; 0 for no limit.
int widthOf(const Cursor& klient, int field)
{
    return field >= 0 ? klient.definition().fields.at(field).size : 0;
}

// A sheet text as a field of `width` will hold it.
QString asStored(int width, const QString& text)
{
    if (width <= 0 || text.size() <= width)
        return text;
    int cut = width;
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
    const int nameField = m_klient.fieldIndex(kName);
    const int indexField = m_klient.fieldIndex(kIndex);
    const int adresField = m_klient.fieldIndex(kAdres);
    const int nameWidth = widthOf(m_klient, nameField);
    const int adresWidth = widthOf(m_klient, adresField);
    // The rows the list shows, by name and address; kept up to date as rows come and go,
    // so the duplicate check does not walk the table for every sheet row.
    QHash<Key, int> shown;
    const int count = m_klient.recordCount();
    shown.reserve(count + sheet.storedRows());
    for (int i = 0; i < count; ++i)
        ++shown[Key(m_klient.valueAt(i, nameField).toString(),
                    m_klient.valueAt(i, adresField).toString())];

    const int lastRow = std::max(sheet.lastRow(), kFirstRow); // row 3 is read even so
    int inserted = 0;
    // Bound controls hear of the walk once, at its end, not of every value set on the way.
    ControlsSuspension quiet(m_klient, ControlsSuspension::AtEnd::KeepCursor);
    WriteBatch batch(m_klient);
    // New rows are sorted into the list once, at the end of the walk.
    CursorAppending appending(m_klient);
    int row = kFirstRow;
    try {
        for (; row <= lastRow; ++row) {
            ++result.rowsRead;
            const QString name = asStored(nameWidth, sheet.text(row, 1));
            const QString adres = asStored(adresWidth, sheet.text(row, 3));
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
                ++shown[Key(m_klient.value(nameField).toString(),
                            m_klient.value(adresField).toString())];
                ++inserted;
                ++result.added;
                insertedNow = true;
                if (m_progress)
                    m_progress(inserted);
            }
            // Clean-up of the current recipient, whichever it is.
            if (m_klient.isEmpty())
                continue;
            const QString currentName = m_klient.value(nameField).toString();
            if (blank(currentName) && blank(m_klient.value(indexField).toString())) {
                const QString currentAdres = m_klient.value(adresField).toString();
                if (blank(currentAdres)) {
                    const Key key(currentName, currentAdres);
                    m_klient.remove();
                    if (--shown[key] <= 0)
                        shown.remove(key);
                    if (insertedNow)
                        --result.added;
                }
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
