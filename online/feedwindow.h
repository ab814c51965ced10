#pragma once

#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QTimer;
class QWidget;

// What the information feed works on in the main window: its two timers, the footer's
// caption and information label, the text buffer, and the two state fields.
struct FeedWindow
{
    QWidget* window = nullptr; // parent of the error boxes
    QString baseFolder;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QLabel* sLabelInfo = nullptr;
    QLabel* footerCaption = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    bool* metftp = nullptr;
    bool* info = nullptr;
    // Loads db/info.txt into the buffer; false when the file cannot be read.
    std::function<bool()> loadInfoText;
};
