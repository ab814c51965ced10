#include "spreadsheet/xlsrecords.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <set>

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;

quint16 u16(const QByteArray& bytes, qint64 at)
{
    return at >= 0 && at + 2 <= bytes.size() ? qFromLittleEndian<quint16>(bytes.constData() + at)
                                             : 0;
}

quint32 u32(const QByteArray& bytes, qint64 at)
{
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at)
                                             : kNoStream;
}

// The compound file around a workbook: sectors chained by an allocation table, and a
// directory of named streams. Only what finding one stream needs.
class CompoundFile
{
public:
    explicit CompoundFile(const QByteArray& file) : m_file(file) {}

    // The root storage's stream of that name (any letter case), or an empty array.
    QByteArray stream(const QStringList& names)
    {
        const int shift = u16(m_file, 0x1E);
        if (m_file.size() < 512 || (shift != 9 && shift != 12))
            return {};
        m_sectorSize = qint64(1) << shift;
        if (!readAllocationTable())
            return {};
        const QByteArray directory = chain(u32(m_file, 0x30), m_fat, m_sectorSize, sectorReader());
        if (directory.size() < 128)
            return {};
        // The root's children hang in a tree by left and right siblings from its child.
        std::vector<quint32> pending{u32(directory, 0x4C)};
        std::set<quint32> seen;
        const qint64 entries = directory.size() / 128;
        while (!pending.empty()) {
            const quint32 id = pending.back();
            pending.pop_back();
            if (id >= entries || !seen.insert(id).second)
                continue;
            const qint64 at = qint64(id) * 128;
            pending.push_back(u32(directory, at + 0x44));
            pending.push_back(u32(directory, at + 0x48));
            const int nameBytes = std::clamp<int>(u16(directory, at + 0x40), 2, 64);
            const QString name = QStringDecoder(QStringConverter::Utf16LE)
                                     .decode(QByteArrayView(directory).sliced(at, nameBytes - 2));
            if (directory.at(at + 0x42) != 2 || !names.contains(name, Qt::CaseInsensitive))
                continue;
            const qint64 size = u32(directory, at + 0x78);
            const quint32 start = u32(directory, at + 0x74);
            QByteArray data;
            if (size < qint64(u32(m_file, 0x38))) {
                // Small streams live in the mini stream, in sectors of 64 bytes.
                const QByteArray miniStream =
                    chain(u32(directory, 0x74), m_fat, m_sectorSize, sectorReader());
                const QByteArray miniTable =
                    chain(u32(m_file, 0x3C), m_fat, m_sectorSize, sectorReader());
                std::vector<quint32> miniFat(size_t(miniTable.size() / 4));
                for (size_t i = 0; i < miniFat.size(); ++i)
                    miniFat[i] = u32(miniTable, qint64(i) * 4);
                data = chain(start, miniFat, 64, [&miniStream](quint32 sector) {
                    return miniStream.mid(qint64(sector) * 64, 64);
                });
            } else {
                data = chain(start, m_fat, m_sectorSize, sectorReader());
            }
            if (data.size() < size)
                return {};
            data.truncate(size);
            return data;
        }
        return {};
    }

private:
    std::function<QByteArray(quint32)> sectorReader() const
    {
        return [this](quint32 sector) {
            const qint64 at = (qint64(sector) + 1) * m_sectorSize;
            return at + m_sectorSize <= m_file.size() ? m_file.mid(at, m_sectorSize) : QByteArray();
        };
    }

    bool readAllocationTable()
    {
        // The table's sectors are listed in the header (109), then in a chain of list sectors.
        std::vector<quint32> tableSectors;
        for (int i = 0; i < 109; ++i)
            tableSectors.push_back(u32(m_file, 0x4C + 4 * i));
        const qint64 perSector = m_sectorSize / 4 - 1;
        quint32 next = u32(m_file, 0x44);
        std::set<quint32> seen;
        while (next < kEndOfChain && seen.insert(next).second && seen.size() < 100000) {
            const QByteArray list = sectorReader()(next);
            if (list.isEmpty())
                return false;
            for (qint64 i = 0; i < perSector; ++i)
                tableSectors.push_back(u32(list, i * 4));
            next = u32(list, perSector * 4);
        }
        // One entry a sector of the file, and no more: a table that lists its own sectors
        // over and over would otherwise make chains as long as it likes.
        const qint64 maxSectors = m_file.size() / m_sectorSize;
        for (const quint32 sector : tableSectors) {
            if (sector >= kEndOfChain || qint64(sector) >= maxSectors)
                continue;
            const QByteArray part = sectorReader()(sector);
            for (qint64 i = 0; i + 4 <= part.size() && qint64(m_fat.size()) < maxSectors; i += 4)
                m_fat.push_back(u32(part, i));
        }
        return !m_fat.empty();
    }

    // The bytes of a chain of sectors, up to the file's size (no stream in it is larger); a
    // chain that loops or leaves the table ends there.
    QByteArray chain(quint32 start, const std::vector<quint32>& table, qint64 sectorSize,
                     const std::function<QByteArray(quint32)>& sector) const
    {
        QByteArray bytes;
        size_t steps = 0;
        for (quint32 at = start;
             at < table.size() && steps <= table.size() && bytes.size() < m_file.size();
             at = table[at]) {
            const QByteArray part = sector(at);
            if (part.size() != sectorSize)
                break;
            bytes += part;
            ++steps;
        }
        return bytes;
    }

    const QByteArray& m_file;
    qint64 m_sectorSize = 512;
    std::vector<quint32> m_fat;
};

// Calls f(type, data) for each record from `offset` to the end of its substream.
template <class F> void forEachRecord(const QByteArray& stream, qint64 offset, F f)
{
    for (qint64 at = offset; at + 4 <= stream.size();) {
        const quint16 type = u16(stream, at);
        const quint16 size = u16(stream, at + 2);
        if (at + 4 + size > stream.size())
            return;
        const QByteArray data = QByteArray::fromRawData(stream.constData() + at + 4, size);
        if (!f(type, data))
            return;
        at += 4 + size;
    }
}

enum Record : quint16
{
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    FilePass = 0x002F,
    CodePage = 0x0042,
    Window1 = 0x003D,
    BoundSheet = 0x0085,
    Xf = 0x00E0,
    String = 0x0207,
    Format = 0x041E,
    Bof = 0x0809,
};

} // namespace

bool XlsRecords::read(const QByteArray& file, int columns, int maxCells)
{
    *this = XlsRecords();
    CompoundFile compound(file);
    const QByteArray stream = compound.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (stream.size() < 8 || u16(stream, 0) != Bof)
        return false;
    m_biff8 = u16(stream, 4) == 0x0600;
    walkGlobals(stream);
    if (m_encrypted)
        return true;
    if (m_activeSheet < 0 || size_t(m_activeSheet) >= m_sheetOffsets.size())
        m_activeSheet = 0;
    if (!m_sheetOffsets.empty())
        walkSheet(stream, m_sheetOffsets[size_t(m_activeSheet)], columns, maxCells);
    return true;
}

void XlsRecords::walkGlobals(const QByteArray& stream)
{
    bool haveWindow = false;
    forEachRecord(stream, 0, [&](quint16 type, const QByteArray& data) {
        switch (type) {
        case FilePass:
            m_encrypted = true;
            return false; // what follows is enciphered
        case Window1:
            if (!haveWindow && data.size() >= 12) {
                m_activeSheet = u16(data, 10);
                haveWindow = true;
            }
            break;
        case BoundSheet:
            if (data.size() >= 6 && m_sheetOffsets.size() < 65536)
                m_sheetOffsets.push_back(u32(data, 0));
            break;
        case DateMode:
            m_date1904 = u16(data, 0) == 1;
            break;
        case CodePage:
            m_codePage = u16(data, 0);
            break;
        case Xf:
            if (m_xfFormats.size() < 65536)
                m_xfFormats.push_back(u16(data, 2));
            break;
        case Format:
            if (data.size() >= 3 && m_formats.size() < 65536) {
                m_formats.emplace_back(u16(data, 0), text(data, 2, m_biff8 ? 2 : 1));
            }
            break;
        case Eof:
            return false;
        default:
            break;
        }
        return true;
    });
}

void XlsRecords::walkSheet(const QByteArray& stream, qint64 offset, int columns, int maxCells)
{
    if (u16(stream, offset) != Bof)
        return;
    int pendingText = -1; // the formula whose text result the next STRING record holds
    forEachRecord(
        stream, offset + 4 + u16(stream, offset + 2), [&](quint16 type, const QByteArray& data) {
            if (type == Eof || type == Bof)
                return false;
            if (type == String && pendingText >= 0) {
                m_formulas[size_t(pendingText)].cell.text = text(data, 0, 2);
                pendingText = -1;
                return true;
            }
            if (type != Formula || data.size() < 14)
                return true;
            pendingText = -1;
            Cell cell;
            cell.row = u16(data, 0) + 1;
            cell.column = u16(data, 2) + 1;
            if (cell.column > columns || int(m_formulas.size()) >= maxCells)
                return true;
            if (u16(data, 12) == 0xFFFF) {
                switch (data.at(6)) {
                case 0: // text, in the STRING record that follows
                    pendingText = int(m_formulas.size());
                    break;
                case 1:
                    cell.cell.text = data.at(8) ? QStringLiteral("True") : QStringLiteral("False");
                    break;
                default: // an error, or empty text
                    break;
                }
            } else {
                const double value = qFromLittleEndian<double>(data.constData() + 6);
                const SheetText::DateFormat format = cellFormat(u16(data, 4));
                if (format.any()) {
                    cell.cell.text =
                        SheetText::serialDateTime(value, m_date1904, format.date, format.time);
                } else {
                    cell.cell.text = SheetText::number(value);
                    cell.cell.number = true;
                    cell.cell.value = value;
                }
            }
            m_formulas.push_back(std::move(cell));
            return true;
        });
}

SheetText::DateFormat XlsRecords::cellFormat(int xf) const
{
    if (xf < 0 || size_t(xf) >= m_xfFormats.size())
        return {};
    const int id = m_xfFormats[size_t(xf)];
    for (const auto& [number, code] : m_formats) {
        if (number == id)
            return SheetText::dateFormatOf(code.toStdString());
    }
    return SheetText::builtinDateFormat(id);
}

QString XlsRecords::text(const QByteArray& data, qint64 at, int lengthBytes) const
{
    if (at + lengthBytes > data.size())
        return {};
    const qint64 length = lengthBytes == 1 ? quint8(data.at(at)) : u16(data, at);
    at += lengthBytes;
    if (!m_biff8) {
        const QByteArrayView bytes = QByteArrayView(data).sliced(
            std::min<qint64>(at, data.size()), std::clamp<qint64>(data.size() - at, 0, length));
        if (m_codePage != 1200 && m_codePage != 1252) {
            QStringDecoder decoder(
                QByteArray("windows-" + QByteArray::number(m_codePage)).constData());
            if (decoder.isValid())
                return decoder.decode(bytes);
        }
        return QString::fromLatin1(bytes);
    }
    // Flags: 1 two bytes a character, 4 phonetic data, 8 rich-text runs (both before the text).
    if (at >= data.size())
        return {};
    const char flags = data.at(at++);
    if (flags & 8)
        at += 2;
    if (flags & 4)
        at += 4;
    const qint64 width = (flags & 1) ? 2 : 1;
    const QByteArrayView bytes = QByteArrayView(data).sliced(
        std::min<qint64>(at, data.size()),
        std::clamp<qint64>(data.size() - at, 0, length * width) / width * width);
    if (width == 2)
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    return QString::fromLatin1(bytes);
}
