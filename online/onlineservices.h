#pragma once

#include "online/feedwindow.h"

#include <QObject>

class InfoFeed;
class TDM;
class TFormAbout;
class TFormInfo;
class TFormKol;
class TFormOut;

// The online and information windows of the program, created once at start: the
// information feed on the main window's timers, the about box with its password dialog
// and information editor, and the feedback mail window.
class OnlineServices : public QObject
{
    Q_OBJECT

public:
    OnlineServices(TDM* dm, const FeedWindow& window, QWidget* parent);
    ~OnlineServices() override;

    InfoFeed* feed() const { return m_feed; }
    TFormAbout* FormAbout() const { return m_about; }
    TFormKol* FormKol() const { return m_kol; }
    TFormInfo* FormInfo() const { return m_info; }
    TFormOut* FormOut() const { return m_out; }

    // "О программе" and "Обратная связь": show their windows modally.
    void N4Click();
    void N39Click();

private:
    InfoFeed* m_feed;
    TFormAbout* m_about;
    TFormKol* m_kol;
    TFormInfo* m_info;
    TFormOut* m_out;
};
