#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <array>

class QPainter;

// Draws one recipient panel of the record panel grid and tells which of its texts a point
// falls on. Positions are panel coordinates.
class RecordPanelDelegate
{
public:
    enum Mark
    {
        MarkPrint = 0, // MetPrintCheck
        MarkZakaz = 1, // MetzakazCheck
        MarkOpis = 2,  // MetOpisCheck
        MarkCount = 3
    };
    enum Data
    {
        DataName = 0,
        DataIndex = 1,
        DataAdres = 2,
        DataKateg = 3,
        DataPrm = 4,
        DataCount = 5
    };
    struct Texts
    {
        std::array<QString, MarkCount> marks;
        std::array<QString, DataCount> data;
    };
    struct Hit
    {
        enum Kind
        {
            Nothing,
            MarkText,
            DataText
        } kind = Nothing;
        int index = -1;
    };

    RecordPanelDelegate();

    static QRect markRect(int mark);
    QRect dataRect(int data) const;
    // The note text follows the note column.
    void setNoteWidth(int width) { m_noteWidth = qMax(0, width); }
    int noteWidth() const { return m_noteWidth; }

    Hit hitTest(const QPoint& inPanel) const;
    void paint(QPainter& painter, const QRect& panel, const Texts& texts, bool current,
               bool enabled) const;

private:
    QFont m_markFont;
    QFont m_dataFont;
    int m_noteWidth = 112;
};
