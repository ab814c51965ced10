#include "postforms/postformblanks.h"

namespace {
using K = BlankItem::Kind;
constexpr Qt::Alignment C = Qt::AlignHCenter;
constexpr Qt::Alignment R = Qt::AlignRight;
} // namespace

// Millimetres from the blank's top-left corner (150.28 x 224.90). The report's text boxes
// decide where the lines run: each rule lies just under a text line of the box above it
// (10 pt lines are 4.06 mm apart), and the index boxes sit one under each digit of the index
// as the report spaces it at 11 pt bold (digits 5.39 mm apart, centred on the text box).
const QList<BlankItem>& PostFormBlanks::notification()
{
    // One row per stroke or word, kept as a table.
    // clang-format off
    static const QList<BlankItem> items{
        {K::Frame, {0, 0, 150.28, 224.90}},
        // Return part, addressed to the sender.
        {K::Heavy, {5, 5, 26, 12}},
        {K::Title, {5, 8.5, 26, 5}, "ПОЧТА", 11, C},
        {K::Label, {110, 4, 36, 4}, "Ф. 119", 8, R},
        {K::Title, {36, 9, 110, 6}, "УВЕДОМЛЕНИЕ О ВРУЧЕНИИ", 12, C},
        {K::Frame, {40, 20.3, 3.5, 3.5}},
        {K::Label, {45, 20, 22, 4}, "простое", 8},
        {K::Frame, {70, 20.3, 3.5, 3.5}},
        {K::Label, {75, 20, 22, 4}, "заказное", 8},
        {K::Frame, {5, 30, 48, 50}, "returnStamp"},
        {K::Label, {6, 31, 46, 8}, "Место для оттиска календарного штемпеля", 6, C},
        {K::Label, {62, 43.77, 10, 4}, "Кому", 8},
        {K::Rule, {70, 47.1, 76, 0.2}, "senderName1"},
        {K::Rule, {62, 51.2, 84, 0.2}, "senderName2"},
        {K::Label, {62, 58.06, 10, 4}, "Куда", 8},
        {K::Rule, {70, 61.4, 76, 0.2}, "senderAddress1"},
        {K::Rule, {62, 65.5, 84, 0.2}, "senderAddress2"},
        {K::Label, {48, 77.1, 13.5, 4}, "Индекс", 8, R},
        {K::Heavy, {62.80, 75.3, 4.6, 5.5}, "senderIndex"},
        {K::Heavy, {68.19, 75.3, 4.6, 5.5}, "senderIndex"},
        {K::Heavy, {73.58, 75.3, 4.6, 5.5}, "senderIndex"},
        {K::Heavy, {78.98, 75.3, 4.6, 5.5}, "senderIndex"},
        {K::Heavy, {84.37, 75.3, 4.6, 5.5}, "senderIndex"},
        {K::Heavy, {89.76, 75.3, 4.6, 5.5}, "senderIndex"},
        // Fold line across the middle.
        {K::Dashes, {3, 112.35, 144.28, 0.2}, "fold"},
        {K::Label, {50, 109.4, 50, 2.5}, "линия сгиба", 5, C},
        // The item and its addressee.
        {K::Label, {5, 118, 30, 4}, "Вид отправления:", 8},
        {K::Frame, {36, 118.3, 3.5, 3.5}},
        {K::Label, {41, 118, 20, 4}, "письмо", 8},
        {K::Frame, {62, 118.3, 3.5, 3.5}},
        {K::Label, {67, 118, 25, 4}, "бандероль", 8},
        {K::Frame, {95, 118.3, 3.5, 3.5}},
        {K::Label, {100, 118, 25, 4}, "посылка", 8},
        {K::Frame, {36, 125.3, 3.5, 3.5}},
        {K::Label, {41, 125, 20, 4}, "заказное", 8},
        {K::Frame, {62, 125.3, 3.5, 3.5}},
        {K::Label, {67, 125, 50, 4}, "с объявленной ценностью", 8},
        {K::Label, {5, 132.5, 24, 4}, "№ отправления", 8},
        {K::Rule, {28, 135.9, 72, 0.2}},
        {K::Label, {5, 145.64, 12, 4}, "Кому", 8},
        {K::Rule, {24, 149.0, 122, 0.2}, "recipientName"},
        {K::Label, {4.5, 152.52, 10, 4}, "Адрес", 8},
        {K::Rule, {14, 155.9, 91.5, 0.2}, "recipientAddress1"},
        {K::Rule, {4.5, 159.9, 101, 0.2}, "recipientAddress2"},
        {K::Label, {106.06, 152.6, 20, 4}, "Индекс", 7},
        {K::Heavy, {106.06, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Heavy, {111.45, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Heavy, {116.84, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Heavy, {122.24, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Heavy, {127.63, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Heavy, {133.02, 156.8, 4.6, 5.5}, "recipientIndex"},
        {K::Rule, {4.5, 167, 141.5, 0.2}},
        // Delivery.
        {K::Label, {5, 171, 25, 4}, "Вручено (дата)", 8},
        {K::Rule, {30, 174.4, 40, 0.2}},
        {K::Frame, {5, 178.8, 3.5, 3.5}},
        {K::Label, {10, 178.5, 18, 4}, "лично", 8},
        {K::Frame, {30, 178.8, 3.5, 3.5}},
        {K::Label, {35, 178.5, 35, 4}, "по доверенности", 8},
        {K::Label, {5, 186, 16, 4}, "Получил", 8},
        {K::Rule, {22, 189.4, 48, 0.2}},
        {K::Label, {22, 189.8, 48, 2.5}, "(подпись)", 5, C},
        {K::Label, {5, 195, 12, 4}, "Ф.И.О.", 8},
        {K::Rule, {18, 198.4, 80, 0.2}},
        {K::Label, {5, 204, 16, 4}, "Вручил", 8},
        {K::Rule, {22, 207.4, 48, 0.2}},
        {K::Label, {22, 207.8, 48, 2.5}, "(подпись работника связи)", 5, C},
        {K::Frame, {104, 170, 42, 46}, "deliveryStamp"},
        {K::Label, {105, 171, 40, 8}, "Оттиск календарного штемпеля места вручения", 6, C},
    };
    // clang-format on
    return items;
}
