/*
 * Paints the import example picture onto a fixed-size pixmap in one pass: a red-framed notice, a
 * heading, a mock spreadsheet grid of five columns and five rows, and a closing note. Column
 * widths come from kColumns and row heights from a local array, and both sums set the grid's
 * extent, which sizes the title cell and places the note beneath the grid.
 */
#include "exchange/importlayoutpicture.h"

#include <QFont>
#include <QPainter>

#include <array>

namespace {

// The picture's size; the example window's label is given the same 768 x 545 geometry.
constexpr int kWidth = 768;
constexpr int kHeight = 545;

struct Column
{
    const char* letter;
    int width;
};
// clang-format off: one sheet column per line reads as the sheet does.
constexpr std::array<Column, 5> kColumns = {{
    {"A", 190},
    {"B", 70},
    {"C", 220},
    {"D", 100},
    {"E", 130},
}};
// clang-format on

void cellText(QPainter& p, const QRect& r, const QString& text, int flags = Qt::AlignVCenter)
{
    // Keeps a 4-pixel margin inside each cell's left and right edges and always adds word wrap, so
    // long addresses break inside the cell rather than spilling over.
    p.drawText(r.adjusted(4, 0, -4, 0), flags | Qt::TextWordWrap, text);
}

} // namespace

QPixmap ImportLayoutPicture::draw()
{
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(QColor(0xF4, 0xF9, 0xFE));
    QPainter p(&pixmap);
    // Grid lines are left unsmoothed so the one-pixel cell borders stay sharp, while text alone is
    // antialiased.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // Notice.
    const QRect notice(24, 16, kWidth - 48, 78);
    p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
    p.setBrush(QColor(0xFF, 0xF1, 0xE8));
    p.drawRect(notice);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xC0, 0x30, 0x30));
    // The notice is 78 pixels tall from y 16: this line fills y 22 to 56 and the line below it
    // fills y 56 to 88.
    p.drawText(notice.adjusted(0, 6, 0, -38), Qt::AlignCenter, QStringLiteral("ВНИМАНИЕ"));
    font.setPixelSize(18);
    p.setFont(font);
    p.drawText(notice.adjusted(0, 40, 0, -6), Qt::AlignCenter,
               QStringLiteral("Импорт начинается с 3 строки!"));

    // Heading.
    font.setPixelSize(17);
    p.setFont(font);
    p.setPen(QColor(0x24, 0x2C, 0x35));
    p.drawText(QRect(24, 110, kWidth - 48, 30), Qt::AlignCenter,
               QStringLiteral("Пример оформления файла импорта"));

    // The sample sheet: column letters, row numbers, five rows.
    const int left = 24 + 30;
    const int top = 156;
    const int letterHeight = 22;
    const std::array<int, 5> rowHeights = {30, 30, 44, 44, 30};
    // clang-format off: the sample sheet as it reads.
    const char* const cells[5][5] = {
        {"Список получателей (экспорт начинается с 3 строки)", "", "", "", ""},
        {"Получатель", "Индекс", "Адрес", "Группа", "Примечание"},
        {"ООО «Северный ветер»", "101000", "г. Москва, ул. Мясницкая, д. 12, оф. 4", "Клиенты",
         "тел. (495) 123-45-67"},
        {"АО «Уральская сталь»", "620014", "г. Екатеринбург, пр. Ленина, д. 5", "Поставщики",
         "тел. (343) 765-43-21"},
        {"", "", "", "", ""},
    };
    // clang-format on
    int sheetWidth = 0;
    // With widths 190+70+220+100+130 the grid is 710 pixels wide, from x 54 to 764, and 22+178 =
    // 200 pixels tall, so the note below starts at y 370.
    for (const Column& c : kColumns)
        sheetWidth += c.width;
    int sheetHeight = letterHeight;
    for (int h : rowHeights)
        sheetHeight += h;

    font.setBold(false);
    font.setPixelSize(12);
    p.setFont(font);
    p.setBrush(QColor(0xE8, 0xEC, 0xF0));
    p.setPen(QColor(0xA0, 0xA8, 0xB0));
    // Column letters.
    int x = left;
    for (const Column& c : kColumns) {
        const QRect r(x, top, c.width, letterHeight);
        p.drawRect(r);
        p.drawText(r, Qt::AlignCenter, QString::fromLatin1(c.letter));
        x += c.width;
    }
    // Row numbers and cells.
    int y = top + letterHeight;
    for (int row = 0; row < int(rowHeights.size()); ++row) {
        const int h = rowHeights[row];
        p.setBrush(QColor(0xE8, 0xEC, 0xF0));
        p.setPen(QColor(0xA0, 0xA8, 0xB0));
        // Row numbers take the 30 pixels to the left of the grid, x 24 to 54.
        const QRect number(left - 30, y, 30, h);
        p.drawRect(number);
        p.drawText(number, Qt::AlignCenter, QString::number(row + 1));
        x = left;
        for (int col = 0; col < int(kColumns.size()); ++col) {
            // Row 0 holds one cell as wide as the whole grid (710 pixels); its width is chosen
            // before the break, so the loop never draws columns B to E for that row.
            const int w = row == 0 && col == 0 ? sheetWidth : kColumns[col].width;
            if (row == 0 && col > 0)
                break; // the title spans A to E
            const QRect r(x, y, w, h);
            p.setBrush(row == 1 ? QColor(0xDC, 0xE6, 0xF1) : QColor(Qt::white));
            p.setPen(QColor(0xA0, 0xA8, 0xB0));
            p.drawRect(r);
            // Each cell gets a copy of the font (rows 0 and 1 bold, the title at 14 pixels), so
            // the shared font stays plain 12-pixel for the next cell and for the note.
            QFont cellFont = font;
            cellFont.setBold(row < 2);
            cellFont.setPixelSize(row == 0 ? 14 : 12);
            p.setFont(cellFont);
            p.setPen(QColor(0x24, 0x2C, 0x35));
            cellText(p, r, QString::fromUtf8(cells[row][col]),
                     row < 2 ? int(Qt::AlignCenter) : int(Qt::AlignVCenter | Qt::AlignLeft));
            x += w;
        }
        y += h;
    }
    p.setFont(font);
    p.setPen(QColor(0x24, 0x2C, 0x35));
    p.drawText(QRect(24, top + sheetHeight + 14, kWidth - 48, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Строки 1 и 2 — заголовки, они не загружаются. Столбцы: A — "
                              "получатель, B — индекс, C — адрес, D — группа, E — примечание. "
                              "Подходят файлы .xlsx, .xls, .ods и .csv."));
    return pixmap;
}
