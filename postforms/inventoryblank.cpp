#include "postforms/postformblanks.h"

namespace {
using K = BlankItem::Kind;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;
} // namespace

// Millimetres from the blank's top-left corner (138.38 x 196.06). The addressee line runs
// under the report's name box (49.48 mm down), the two address lines under the two 10 pt
// lines of its address box (55.56 mm down).
const QList<BlankItem>& PostFormBlanks::inventory()
{
    // One row per stroke or word, kept as a table.
    // clang-format off
    static const QList<BlankItem> items{
        {K::Frame, {0, 0, 138.38, 196.06}},
        {K::Heavy, {4, 4, 24, 11}},
        {K::Title, {4, 7, 24, 5}, "ПОЧТА", 11, C},
        {K::Label, {100, 4, 34, 4}, "Ф. 107", 8, R},
        {K::Title, {30, 17, 78, 6}, "ОПИСЬ ВЛОЖЕНИЯ", 13, C},
        {K::Label, {14, 24.5, 110, 4.5}, "в ценное письмо / бандероль / посылку", 9, C},
        {K::Label, {14, 29, 110, 2.5}, "(нужное подчеркнуть)", 5, C},
        {K::Label, {4, 36, 40, 4}, "№ почтового отправления", 8},
        {K::Rule, {42, 39.4, 60, 0.2}},
        {K::Label, {4, 50.12, 16, 4}, "Кому", 8},
        {K::Rule, {22, 53.5, 112, 0.2}, "name"},
        {K::Label, {4, 56.2, 16, 4}, "Куда", 8},
        {K::Rule, {22, 59.6, 112, 0.2}, "address1"},
        {K::Rule, {4, 63.7, 130, 0.2}, "address2"},
        // The table of enclosed items: a head and ten empty rows.
        {K::Frame, {4, 70, 130, 82}},
        {K::Rule, {14, 70, 0.265, 82}},
        {K::Rule, {80, 70, 0.265, 82}},
        {K::Rule, {104, 70, 0.265, 82}},
        {K::Label, {4.3, 72, 9.4, 9}, "№ п/п", 7, C},
        {K::Label, {14.3, 74, 65.4, 7}, "Наименование предметов", 7, C},
        {K::Label, {80.3, 72, 23.4, 9}, "Количество предметов", 7, C},
        {K::Label, {104.3, 72, 29.4, 9}, "Объявленная ценность (руб.)", 7, C},
        {K::Rule, {4, 82, 130, 0.265}},
        {K::Rule, {4, 89, 130, 0.265}},
        {K::Rule, {4, 96, 130, 0.265}},
        {K::Rule, {4, 103, 130, 0.265}},
        {K::Rule, {4, 110, 130, 0.265}},
        {K::Rule, {4, 117, 130, 0.265}},
        {K::Rule, {4, 124, 130, 0.265}},
        {K::Rule, {4, 131, 130, 0.265}},
        {K::Rule, {4, 138, 130, 0.265}},
        {K::Rule, {4, 145, 130, 0.265}},
        {K::Label, {4, 155, 36, 4}, "Общий итог предметов", 8},
        {K::Rule, {40, 158.4, 20, 0.2}},
        {K::Label, {62, 155, 14, 4}, "ценности", 8},
        {K::Rule, {76, 158.4, 28, 0.2}},
        {K::Label, {105, 155, 10, 4}, "руб.", 8},
        {K::Label, {4, 166, 20, 4}, "Отправитель", 8},
        {K::Rule, {24, 169.4, 42, 0.2}},
        {K::Label, {24, 169.8, 42, 2.5}, "(подпись)", 5, C},
        {K::Label, {4, 177, 16, 4}, "Проверил", 8},
        {K::Rule, {20, 180.4, 46, 0.2}},
        {K::Label, {20, 180.8, 46, 2.5}, "(подпись работника связи)", 5, C},
        {K::Frame, {72, 163, 62, 29}, "dateStamp"},
        {K::Label, {73, 164, 60, 3}, "Оттиск календарного штемпеля", 6, C},
    };
    // clang-format on
    return items;
}
