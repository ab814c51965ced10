#pragma once

#include "envelopes/envelopechoice.h"

#include "recipients/searchfilter.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

#include <memory>

class CommandMap;
class FooterPanel;
class HeaderGrid;
class HeaderTitles;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;
class RecordPanelGrid;
class TDM;
class TFormPoka;
class ToolPanel;
class TopStrip;
struct MainMenus;

// The main window: the recipient list and every command of the program.
//
// Commands are QActions in commandMap(), keyed by handler name. The handlers below are the
// window's own; they throw the data layer's error like any operation, and the controls
// that raise them show it in the standard error box. Dialogs of other parts of the program
// are wired in through commandMap()->wire(handler, body).
class TFormVozaziz : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormVozaziz(QWidget* parent = nullptr);
    ~TFormVozaziz() override;

    // Creation step: base folder, initial state, fonts and the footer text. Touches no table.
    void FormCreate();
    // Reads db/info.txt into the text buffer Memo1; false when it cannot be read.
    bool loadInfoText();
    // Binds the list to the data module's recipients; called once it exists.
    void setDataModule(TDM* dm);
    void setFarewell(TFormPoka* farewell) { m_farewell = farewell; }

    QString baseFolder() const { return m_baseFolder; }
    QLabel* sLabelInfo() const;
    QLabel* footerCaption() const;
    QPlainTextEdit* Memo1() const { return m_memo; }
    QComboBox* sComboBoxGruppa() const;
    QLineEdit* sEditKomu() const;
    QLineEdit* sEditIndex() const;
    QLineEdit* sEditAdres() const;
    QLineEdit* sEditPrm() const;
    QProgressBar* sProgressBar1() const;
    QTimer* Timer1() const { return m_timer1; }
    QTimer* Timer2() const { return m_timer2; }
    TopStrip* topStrip() const { return m_topStrip; }
    ToolPanel* toolPanel() const { return m_toolPanel; }
    HeaderGrid* sDBGrid1() const { return m_headerGrid; }
    RecordPanelGrid* DBCtrlGrid1() const { return m_panelGrid; }
    HeaderTitles* headerTitles() const { return m_titles; }
    CommandMap* commandMap() const { return m_commands; }
    // The second step of the first showing: the prompt for incomplete sender data.
    void setSenderPrompt(std::function<void()> prompt) { m_senderPrompt = std::move(prompt); }
    // A problem found while starting that the user must know of; said at the first showing.
    void addStartWarning(const QString& text) { m_startWarnings.append(text); }
    const MainMenus& menus() const { return *m_menus; }

    // Where a top-strip button's menu opens: below the button, in screen coordinates.
    QPoint menuPoint(const QToolButton* button) const;

    // State carried from the envelope type dialog to the layouts and the log.
    EnvelopeChoice envelopeChoice;
    bool info = true;
    bool metftp = false;

public Q_SLOTS:
    void sLabel4Click();
    void sLabel5Click();
    void sLabel6Click();
    // Search row shown/hidden, search mode on/off.
    void sBitBtn10Click();
    // The clear-search action: filter expression dropped, the five boxes emptied.
    void sBitBtnFilterClearClick();
    // Re-applies the search after a box changed.
    void sBitBtn7Click();
    // "Отменить выделенное": every mark of every recipient cleared, mark titles reset.
    void sBitBtn8Click();
    void sDBGrid1TitleClick(int column);
    // Mark toggles of the current recipient: simple, registered, valuable.
    void sDBText7Click();
    void sDBText8Click();
    void sDBText9Click();
    void DBCtrlGrid1DblClick();
    void clearindex();
    void sortBy(int column, bool descending);
    void FormResize();
    // The first showing's steps: the group list, then the prompt for the sender's data.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void wireOwnCommands();
    void connectSearchBoxes();
    void searchBoxChanged(SearchFilter::Box box, const QString& text);
    void markClicked(int row, int mark);
    void popupAt(QMenu* menu, const QToolButton* button);
    void showContextMenu(QWidget* widget, const QPoint& pos);
    void FormCloseQuery();
    void FormClose();
    void registerFonts();
    TDM& dm() const;

    TDM* m_dm = nullptr;
    std::function<void()> m_senderPrompt;
    QStringList m_startWarnings;
    TFormPoka* m_farewell = nullptr;
    QString m_baseFolder;
    bool m_shown = false;
    bool m_closing = false;
    SearchFilter m_search;

    HeaderTitles* m_titles;
    CommandMap* m_commands;
    std::unique_ptr<MainMenus> m_menus;
    TopStrip* m_topStrip;
    ToolPanel* m_toolPanel;
    HeaderGrid* m_headerGrid;
    RecordPanelGrid* m_panelGrid;
    FooterPanel* m_footer;
    QPlainTextEdit* m_memo;
    QTimer* m_timer1;
    QTimer* m_timer2;
};
