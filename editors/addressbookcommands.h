#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TDM;
class TFormKateg;
class TFormMyData;
class TFormPoluch;

// The main window's address book commands: adding, editing and deleting recipients, the
// groups and sender dialogs, and the start-up question for the sender's own data. Owns the
// three dialogs for the whole run. Each handler shows its own failures.
class AddressBookCommands : public QObject
{
    Q_OBJECT

public:
    AddressBookCommands(TDM* dm, QWidget* window, QObject* parent = nullptr);
    ~AddressBookCommands() override;

    static QString mainCaption();
    static QString senderPromptCaption();

    TFormPoluch* FormPoluch() const { return m_poluch; }
    TFormKateg* FormKateg() const { return m_kateg; }
    TFormMyData* FormMyData() const { return m_myData; }

    void sBitBtn1Click();       // add a recipient
    void N35Click();            // edit the current recipient
    void DBCtrlGrid1DblClick(); // the same as N35Click
    void N33Click();            // delete the current recipient with its print log
    void N27Click();            // groups dialog
    void N7Click();             // sender dialog, then the window caption

    // Opens the sender dialog under the prompt caption when the current sender lacks its
    // name, postal index or address. Returns whether it was opened.
    bool promptForSenderIfIncomplete();

Q_SIGNALS:
    // The main window takes this caption (after "Мои данные" found a named default sender).
    void mainCaptionChanged(const QString& caption);

private:
    bool recipientsHaveRows();

    TDM* m_dm;
    QWidget* m_window;
    TFormKateg* m_kateg;
    TFormPoluch* m_poluch;
    TFormMyData* m_myData;
};
