#pragma once

#include "spreadsheet/readlimits.h"
#include "spreadsheet/sheetdata.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class SheetFeed;

// The outcome of reading a workbook, as the reader program hands it back through a pipe: a
// sheet, or the reason it was refused. Every number and text is length-prefixed; decoding
// trusts nothing of what it is given, since the program that wrote it may have been
// subverted by the file it read.
//
// The sheet may come in parts: rows the reader is done with go ahead while it reads the
// rest, each part saying up to which row the sheet is settled; the last part holds the rows
// still unsent and the sheet's last row, or the reason the whole read was refused.
class SheetStream
{
public:
    // The whole answer at once.
    static QByteArray encode(const SheetData& sheet);
    static QByteArray encodeRefusal(const QString& reason);

    enum class Outcome
    {
        Read,    // *sheet holds the cells
        Refused, // *text holds the reader's reason
        Garbled  // the bytes are not a well-formed outcome
    };
    static Outcome decode(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                          QString* text);
};

// The reader's side: watches the sheet being read and sends the rows it is done with, some
// hundreds at a time, then the rest at the end. Any cell stored again in a row already sent
// goes out again with the next part.
class SheetStreamWriter : public SheetData::Watcher
{
public:
    // `out` writes bytes to the pipe; false when it cannot.
    using Output = std::function<bool(const QByteArray&)>;
    static constexpr int kPartRows = 500;

    SheetStreamWriter(SheetData& sheet, Output out, int partRows = kPartRows);
    ~SheetStreamWriter() override;
    SheetStreamWriter(const SheetStreamWriter&) = delete;
    SheetStreamWriter& operator=(const SheetStreamWriter&) = delete;

    // Sends the rest of the sheet, or the refusal; false when the answer could not be sent
    // whole.
    bool finish();
    bool refuse(const QString& reason);

    void cellStored(int row, int column) override;
    void cleared() override;

private:
    void send(int settled);

    SheetData& m_sheet;
    Output m_out;
    const int m_partRows;
    bool m_sent = false; // a part has gone out
    bool m_failed = false;
    int m_sentBefore = 1;                    // rows before it have gone out
    int m_top = 0;                           // the furthest row stored so far
    std::vector<std::pair<int, int>> m_late; // cells stored again in rows already sent
};

// The program's side: decodes each part as it arrives, into `sheet`, and tells `feed` of the
// rows settled. Bytes after a malformed part are not looked at.
class SheetStreamDecoder
{
public:
    SheetStreamDecoder(const ReadLimits& limits, SheetData* sheet, SheetFeed* feed = nullptr);

    // False once the answer so far is malformed.
    bool add(const QByteArray& bytes);
    // Decodes the last part, once the answer is complete.
    SheetStream::Outcome finish(QString* text);

private:
    bool decodePart(const char* bytes, qsizetype size);
    template <class Reader> bool readCells(Reader& r, quint32 count, quint32 maxRow);
    bool garble();
    void noteRow(int row);

    ReadLimits m_limits;
    SheetData* m_sheet;
    SheetFeed* m_feed;
    QByteArray m_pending;
    qsizetype m_at = 0;
    bool m_started = false; // the magic has been read
    bool m_garbled = false;
    bool m_unsettled = false;
    int m_settled = 0;
};
