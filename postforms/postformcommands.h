#pragma once

#include "postforms/postform.h"

#include <QObject>

#include <functional>

class PostFormPrinting;
class QWidget;
class TDM;

// The "Почтовые формы" menu's print commands. Each narrows the recipient list to the
// recipients carrying its form's mark, asks before printing, and leaves the list narrowed;
// with nobody marked it says so and shows the whole list again. The register first clears
// the search; the notification and inventory blanks keep it, so a search typed in the main
// window narrows them further. Failures are shown here.
class PostFormCommands : public QObject
{
    Q_OBJECT

public:
    // clearSearch is the main window's clear-search action (filter expression dropped,
    // search boxes emptied).
    PostFormCommands(TDM* dm, PostFormPrinting* printing, QWidget* window,
                     std::function<void()> clearSearch, QObject* parent = nullptr);

    void N112Click(); // "Форма реестра"
    void N1Click();   // "Форма уведомления"
    void N2Click();   // "Форма описи"

    static QString question();

private:
    void run(PostForm form);
    bool print(PostForm form, QString* error);

    TDM* m_dm;
    PostFormPrinting* m_printing;
    QWidget* m_window;
    std::function<void()> m_clearSearch;
};
