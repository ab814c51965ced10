#include "exchange/recipientimport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/writebatch.h"
#include "recipients/controlssuspension.h"
#include "spreadsheet/sheetdata.h"

#include <QDir>
#include <QHash>

#include <algorithm>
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

// The walk's state, from its first row to its commit: the batch and everything that goes
// with the rows stored so far.
class RecipientImport::Walk
{
public:
    Walk(Cursor& klient, int expectedRows)
        : m_klient(klient), m_recNo(klient.recNo()), m_nameField(klient.fieldIndex(kName)),
          m_indexField(klient.fieldIndex(kIndex)), m_adresField(klient.fieldIndex(kAdres)),
          m_kategField(klient.fieldIndex(kKateg)), m_prmField(klient.fieldIndex(kPrm)),
          m_nameWidth(widthOf(klient, m_nameField)), m_adresWidth(widthOf(klient, m_adresField)),
          m_shown(shownRows(expectedRows)), m_quiet(klient, ControlsSuspension::AtEnd::KeepCursor),
          m_batch(klient), m_appending(klient)
    {}

    // False when storing the row failed: *error says why, and the walk stops there.
    bool step(const SheetData& sheet, int row, const Progress& progress, QString* error);
    void commit() { m_batch.commit(); }
    // Undoes the walk and puts the cursor back on the row it was on.
    void undo()
    {
        m_batch.rollback();
        if (m_recNo >= 0 && m_recNo < m_klient.recordCount())
            m_klient.moveTo(m_recNo);
    }

    int next = kFirstRow; // the row walked next
    Result result;
    int failedRow = 0; // the row whose store failed
    QString failure;

private:
    // The rows the list shows, by name and address; kept up to date as rows come and go,
    // so the duplicate check does not walk the table for every sheet row.
    QHash<Key, int> shownRows(int expectedRows) const
    {
        QHash<Key, int> shown;
        const int count = m_klient.recordCount();
        shown.reserve(count + expectedRows);
        for (int i = 0; i < count; ++i)
            ++shown[Key(m_klient.valueAt(i, m_nameField).toString(),
                        m_klient.valueAt(i, m_adresField).toString())];
        return shown;
    }

    Cursor& m_klient;
    const int m_recNo;
    const int m_nameField;
    const int m_indexField;
    const int m_adresField;
    const int m_kategField;
    const int m_prmField;
    const int m_nameWidth;
    const int m_adresWidth;
    QHash<Key, int> m_shown;
    // Bound controls hear of the walk once, at its end, not of every value set on the way.
    ControlsSuspension m_quiet;
    WriteBatch m_batch;
    // New rows are sorted into the list once, at the end of the walk.
    CursorAppending m_appending;
    int m_inserted = 0;
};

bool RecipientImport::Walk::step(const SheetData& sheet, int row, const Progress& progress,
                                 QString* error)
{
    try {
        ++result.rowsRead;
        const QString name = asStored(m_nameWidth, sheet.text(row, 1));
        const QString adres = asStored(m_adresWidth, sheet.text(row, 3));
        bool insert = false;
        if (m_klient.isEmpty())
            insert = true;
        else if (name.isEmpty() && adres.isEmpty())
            insert = false;
        else if (m_shown.value(Key(name, adres)) > 0)
            return true; // a duplicate: no clean-up either
        else
            insert = true;

        bool insertedNow = false;
        if (insert) {
            m_klient.insert();
            m_klient.setValue(m_nameField, sheet.text(row, 1));
            m_klient.setValue(m_indexField, indexText(sheet.cell(row, 2)));
            m_klient.setValue(m_adresField, sheet.text(row, 3));
            m_klient.setValue(m_kategField, sheet.text(row, 4));
            m_klient.setValue(m_prmField, sheet.text(row, 5));
            m_klient.post();
            // The row holds the name and the address as they were cut to their fields above.
            ++m_shown[Key(name, adres)];
            ++m_inserted;
            ++result.added;
            insertedNow = true;
            if (progress)
                progress(m_inserted);
        }
        // Clean-up of the current recipient, whichever it is.
        if (m_klient.isEmpty())
            return true;
        const QString currentName = m_klient.value(m_nameField).toString();
        if (blank(currentName) && blank(m_klient.value(m_indexField).toString())) {
            const QString currentAdres = m_klient.value(m_adresField).toString();
            if (blank(currentAdres)) {
                const Key key(currentName, currentAdres);
                m_klient.remove();
                if (--m_shown[key] <= 0)
                    m_shown.remove(key);
                if (insertedNow)
                    --result.added;
            }
        }
        return true;
    } catch (const DataError& e) {
        failedRow = row;
        *error = e.message();
        return false;
    }
}

RecipientImport::RecipientImport(Cursor& klient) : m_klient(klient) {}

RecipientImport::~RecipientImport()
{
    abandon();
}

RecipientImport::Result RecipientImport::run(const SheetData& sheet, const QString& fileName)
{
    return finish(sheet, fileName);
}

void RecipientImport::walkTo(const SheetData& sheet, int end, int lastRow, int expectedRows)
{
    const bool starting = !m_walk;
    if (m_rows)
        m_rows(lastRow, starting);
    if (starting)
        m_walk = std::make_unique<Walk>(m_klient, expectedRows);
    Walk& walk = *m_walk;
    // A walk stopped by a failed store goes no further.
    for (; walk.failedRow == 0 && walk.next < end; ++walk.next) {
        if (!walk.step(sheet, walk.next, m_progress, &walk.failure))
            break;
    }
}

void RecipientImport::rowsSettled(const SheetData& sheet, int row)
{
    // How many rows are to come is not known while the file is read. Room for as many
    // again as the list shows spares the duplicate check growing step by step on a large
    // import, at a cost bounded by what the check holds anyway.
    if (m_walkAtEnd || row <= kFirstRow)
        return;
    try {
        walkTo(sheet, row, row - 1, std::max(sheet.storedRows(), m_klient.recordCount()));
    } catch (const DataError&) {
        // The batch could not begin (the file busy, say): the walk waits for the whole
        // sheet, whose read may yet fail with a message of its own, and tries then.
        m_walkAtEnd = true;
    }
}

void RecipientImport::rowsUnsettled()
{
    // The rows walked may yet change: the walk starts again once the sheet is whole.
    m_walkAtEnd = true;
    abandon();
}

void RecipientImport::abandon()
{
    if (!m_walk)
        return;
    m_walk->undo();
    m_walk.reset();
}

RecipientImport::Result RecipientImport::finish(const SheetData& sheet, const QString& fileName)
{
    const int lastRow = std::max(sheet.lastRow(), kFirstRow); // row 3 is read even so
    walkTo(sheet, lastRow + 1, sheet.lastRow(), sheet.storedRows());
    // From here the walk ends whatever happens: the rows stored stay, as far as they went.
    const std::unique_ptr<Walk> walk = std::move(m_walk);
    if (walk->failedRow != 0)
        throw DataError(QStringLiteral("Файл «%1», строка %2: %3")
                            .arg(QDir::toNativeSeparators(fileName))
                            .arg(walk->failedRow)
                            .arg(walk->failure));
    try {
        walk->commit();
    } catch (const DataError& e) {
        throw DataError(
            QStringLiteral("Файл «%1»: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
    return walk->result;
}
