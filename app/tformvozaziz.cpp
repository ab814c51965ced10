/*
 * Builds the main window from its strips, grids and panels, and routes their clicks, menus and
 * search boxes to handlers that act on the data module's recipient and group cursors. Toolbar
 * pictures and menu items are QActions registered by handler name in a CommandMap, and
 * wireOwnCommands attaches this window's own bodies to some of them. The data module arrives later
 * through setDataModule, so handlers reach it through dm(), which throws the data layer's error
 * while it is missing. Start-up runs FormCreate, then the first showing runs FormShow. Closing
 * runs FormCloseQuery and then FormClose, and does so once.
 */
#include "app/tformvozaziz.h"

#include "app/commandmap.h"
#include "app/footerpanel.h"
#include "app/headergrid.h"
#include "app/mainmenus.h"
#include "app/textfile.h"
#include "app/tformpoka.h"
#include "app/toolpanel.h"
#include "app/topstrip.h"
#include "controls/recordpanelgrid.h"
#include "controls/uifonts.h"
#include "controls/uistyle.h"
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "envelopes/envelopefonts.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "recipients/headertitles.h"
#include "recipients/printmarks.h"
#include "recipients/sortorder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed column widths of the header grid; the note column takes the rest less 837.
constexpr int kColumnWidths[] = {97, 0, 0, 0, 300, 75, 250, 85};
constexpr int kNoteColumnReserve = 837;
// Room beside the longest group name in the drop-down list: item margins and a scroll bar.
constexpr int kGroupListPadding = 32;

} // namespace

TFormVozaziz::TFormVozaziz(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormVozaziz"));
    setWindowTitle(QStringLiteral("Marvento – программа для легкой печати конвертов"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/marvento.svg")));
    UiFonts::install();
    setFont(UiStyle::tahoma(11));
    resize(954, 566);
    // The window is not shown yet, so this centres the place where it first appears, using the
    // size set just above.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    m_titles = new HeaderTitles(this);
    m_commands = new CommandMap(this);
    // MainMenus is built from the command map, so the map has to exist first.
    m_menus = std::make_unique<MainMenus>(*m_commands, this);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topStrip = new TopStrip(central);
    m_toolPanel = new ToolPanel(central);
    m_headerGrid = new HeaderGrid(m_titles, central);
    m_panelGrid = new RecordPanelGrid(central);
    m_footer = new FooterPanel(central);
    layout->addWidget(m_topStrip);
    layout->addWidget(m_toolPanel);
    layout->addWidget(m_headerGrid);
    // Stretch factor 1: the record panel grid takes whatever height the other strips leave.
    layout->addWidget(m_panelGrid, 1);
    layout->addWidget(m_footer);
    // buildToolbar needs m_commands and m_toolPanel, which are both made above.
    buildToolbar();

    m_memo = new QPlainTextEdit(central);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // A hidden 1x1 text buffer: loadInfoText fills it, and FormCreate copies its text to the
    // footer label.
    m_memo->setFixedSize(1, 1);
    m_memo->hide();

    // Their ticks belong to the information feed, which connects to them.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Both timers start at once, ticking every 10 seconds and every 420 seconds (7 minutes).
    m_timer1->start(10000);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->start(420000);

    connect(m_topStrip->sLabel4(), &QToolButton::clicked, this, &TFormVozaziz::sLabel4Click);
    connect(m_topStrip->sLabel5(), &QToolButton::clicked, this, &TFormVozaziz::sLabel5Click);
    connect(m_topStrip->sLabel6(), &QToolButton::clicked, this, &TFormVozaziz::sLabel6Click);
    connect(m_headerGrid, &HeaderGrid::titleClicked, this,
            [this](int column) { runGuarded(this, [&] { sDBGrid1TitleClick(column); }); });
    connect(m_headerGrid, &HeaderGrid::resized, this, &TFormVozaziz::FormResize);
    connect(m_panelGrid, &RecordPanelGrid::resized, this, &TFormVozaziz::FormResize);
    connect(m_panelGrid, &RecordPanelGrid::markClicked, this, &TFormVozaziz::markClicked);
    connect(m_panelGrid, &RecordPanelGrid::dataDoubleClicked, this,
            &TFormVozaziz::DBCtrlGrid1DblClick);
    // The header grid's title row is a widget of its own and needs the menu as well.
    for (QWidget* list : {static_cast<QWidget*>(m_headerGrid),
                          static_cast<QWidget*>(m_headerGrid->horizontalHeader()),
                          static_cast<QWidget*>(m_panelGrid)}) {
        // With CustomContextMenu, a right click emits customContextMenuRequested with a position
        // in that widget's coordinates, which showContextMenu maps to the screen.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->addActions(m_menus->PopupMenu1->actions());
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { showContextMenu(list, pos); });
    }
    connectSearchBoxes();
    wireOwnCommands();
    // The first FormResize sets the column widths before any resized signal arrives.
    FormResize();
}

TFormVozaziz::~TFormVozaziz() = default;

void TFormVozaziz::buildToolbar()
{
    struct Picture
    {
        int number;
        const char* handler;
        const char* name;
        const char* hint;
        const char* icon;
    };
    // Each entry gives the toolbar slot (0 puts the exit picture at the right edge), the handler
    // name the action is keyed by, the object name, the hint and the icon resource. Of these
    // handlers, sBitBtn8Click, sBitBtn10Click and sBitBtn13Click get bodies in wireOwnCommands.
    static const Picture kPictures[] = {
        {1, "sBitBtn1Click", "sBitBtn1", "Добавить строку", ":/icons/add.svg"},
        {2, "sBitBtn5Click", "sBitBtn5", "Печать", ":/icons/print.svg"},
        {3, "sBitBtn8Click", "sBitBtn8", "Отменить выделенное", ":/icons/clearmarks.svg"},
        {4, "sBitBtn10Click", "sBitBtn10", "Поиск", ":/icons/search.svg"},
        {5, "N8Click", "sBitBtnDesigner", "Поиск", ":/icons/designer.svg"},
        {0, "sBitBtn13Click", "sBitBtn13", "Выход", ":/icons/exit.svg"},
    };
    for (const Picture& p : kPictures) {
        // The hints are UTF-8 text in the source, so they are converted with fromUtf8; the handler
        // and object names are plain Latin-1.
        QAction* action = m_commands->add(QLatin1String(p.handler), QLatin1String(p.name),
                                          QString::fromUtf8(p.hint));
        action->setToolTip(QString::fromUtf8(p.hint));
        m_toolPanel->addPicture(p.number, action, QLatin1String(p.icon));
    }
}

void TFormVozaziz::wireOwnCommands()
{
    CommandMap& c = *m_commands;
    c.wire(QStringLiteral("sBitBtn8Click"), [this] { sBitBtn8Click(); });
    c.wire(QStringLiteral("sBitBtn10Click"), [this] { sBitBtn10Click(); });
    c.wire(QStringLiteral("sBitBtn13Click"), [this] { close(); });
    c.wire(QStringLiteral("N5Click"), [this] { close(); });
    c.wire(QStringLiteral("N25Click"), [this] { clearindex(); });
    // N15Click/N16Click sort the recipient column, N17/N18 the index, ... N23/N24 the note.
    for (int i = 0; i < 10; ++i) {
        // As i runs from 0 to 9, the column steps through Name to Name + 4, ascending on even i
        // and descending on odd i. For example, i = 3 wires N18Click to sortBy(Name + 1, true).
        const int column = HeaderTitles::Name + i / 2;
        const bool descending = i % 2 == 1;
        c.wire(QStringLiteral("N%1Click").arg(15 + i),
               [this, column, descending] { sortBy(column, descending); });
    }
    // Editing the current row needs one: with no row in view the command does nothing.
    // A closed table lets the command run, so that it reports the data layer's error.
    c.setCondition(QStringLiteral("N35Click"), [this] {
        // With a data module: a closed table gives true, an open empty table gives false, and an
        // open table with rows gives true. Without a data module the result is false.
        return m_dm && (!m_dm->Klient()->isOpen() || !m_dm->Klient()->isEmpty());
    });
}

void TFormVozaziz::connectSearchBoxes()
{
    // track ties one line edit's textChanged to searchBoxChanged, tagged with its box. The group
    // combo box is connected separately because its signal is editTextChanged.
    auto track = [this](QLineEdit* box, SearchFilter::Box which) {
        connect(box, &QLineEdit::textChanged, this,
                [this, which](const QString& text) { searchBoxChanged(which, text); });
    };
    track(sEditKomu(), SearchFilter::Recipient);
    track(sEditIndex(), SearchFilter::Index);
    track(sEditAdres(), SearchFilter::Address);
    connect(sComboBoxGruppa(), &QComboBox::editTextChanged, this,
            [this](const QString& text) { searchBoxChanged(SearchFilter::Group, text); });
    track(sEditPrm(), SearchFilter::Note);
}

void TFormVozaziz::searchBoxChanged(SearchFilter::Box box, const QString& text)
{
    // When m_search reports that the new text narrows the search, only the rows in view are tested
    // again; otherwise every row is.
    const bool narrows = m_search.setText(box, text);
    // Before setDataModule, the text is only recorded in m_search.
    if (m_dm)
        runGuarded(this, [this, narrows] {
            SearchFilter::reapply(dm(), narrows ? SearchFilter::Scope::RowsInView
                                                : SearchFilter::Scope::AllRows);
        });
}

void TFormVozaziz::setDataModule(TDM* dm)
{
    m_dm = dm;
    // m_dm is dereferenced at once, so the argument must not be null. m_search is bound to the
    // recipient cursor before the data module is given the test that calls m_search.matches.
    m_search.bindFields(*m_dm->Klient());
    m_dm->setSearchTest([this](const RowRef& row) { return m_search.matches(row); });
    m_panelGrid->setDataSource(m_dm->DSKlient());
    m_panelGrid->setEnabled(m_dm->recordPanelEnabled());
    // The line above sets the grid's current state, which the signal alone would not report; from
    // here on the grid follows the data module.
    connect(m_dm, &TDM::recordPanelEnabledChanged, m_panelGrid, &QWidget::setEnabled);
}

TDM& TFormVozaziz::dm() const
{
    // Handlers reach the data module through here, so before setDataModule they throw DataError
    // instead of dereferencing a null pointer.
    if (!m_dm)
        throw DataError(QStringLiteral("Данные не подключены"));
    return *m_dm;
}

QLabel* TFormVozaziz::sLabelInfo() const
{
    return m_footer->sLabelInfo();
}
QLabel* TFormVozaziz::footerCaption() const
{
    return m_footer->caption();
}
QComboBox* TFormVozaziz::sComboBoxGruppa() const
{
    return m_toolPanel->sComboBoxGruppa();
}
QLineEdit* TFormVozaziz::sEditKomu() const
{
    return m_toolPanel->sEditKomu();
}
QLineEdit* TFormVozaziz::sEditIndex() const
{
    return m_toolPanel->sEditIndex();
}
QLineEdit* TFormVozaziz::sEditAdres() const
{
    return m_toolPanel->sEditAdres();
}
QLineEdit* TFormVozaziz::sEditPrm() const
{
    return m_toolPanel->sEditPrm();
}
QProgressBar* TFormVozaziz::sProgressBar1() const
{
    return m_topStrip->sProgressBar1();
}

// ---- menus ----------------------------------------------------------------------------

QPoint TFormVozaziz::menuPoint(const QToolButton* button) const
{
    const QPoint inWindow = button->mapTo(this, QPoint(0, 0));
    const QRect frame = frameGeometry();
    // mapTo gives the button's top-left corner in window coordinates, and adding the frame's
    // corner makes it a screen point. For example, a frame at (100,50) and a 24-pixel-high button
    // at (20,5) give (130,111).
    return QPoint(frame.x() + inWindow.x() + 10, frame.y() + inWindow.y() + button->height() + 32);
}

void TFormVozaziz::popupAt(QMenu* menu, const QToolButton* button)
{
    menu->popup(menuPoint(button));
}

void TFormVozaziz::sLabel4Click()
{
    popupAt(m_menus->PopupMenu, m_topStrip->sLabel4());
}

void TFormVozaziz::sLabel5Click()
{
    popupAt(m_menus->PopupMenuPravka, m_topStrip->sLabel5());
}

void TFormVozaziz::sLabel6Click()
{
    popupAt(m_menus->PopupMenuOtchet, m_topStrip->sLabel6());
}

void TFormVozaziz::showContextMenu(QWidget* widget, const QPoint& pos)
{
    m_menus->PopupMenu1->popup(widget->mapToGlobal(pos));
}

// ---- search ---------------------------------------------------------------------------

void TFormVozaziz::sBitBtn10Click()
{
    // The search row's visibility holds the search mode's state, so each click flips both.
    const bool show = !m_toolPanel->searchRowShown();
    SearchFilter::setSearchMode(dm(), show);
    m_toolPanel->setSearchRowShown(show);
    // The boxes are cleared on the way in and on the way out, so old text never filters the list.
    sBitBtnFilterClearClick();
    if (show)
        sEditKomu()->setFocus(Qt::OtherFocusReason);
}

void TFormVozaziz::sBitBtnFilterClearClick()
{
    // The filter expression is dropped before the boxes are cleared and report their changes.
    SearchFilter::clearExpression(dm());
    // Each box that held text reports its change and re-applies the search.
    sEditIndex()->clear();
    sEditKomu()->clear();
    // clearEditText emits editTextChanged, so the group box takes part in the same way as the line
    // edits.
    sComboBoxGruppa()->clearEditText();
    sEditAdres()->clear();
    sEditPrm()->clear();
}

void TFormVozaziz::sBitBtn7Click()
{
    SearchFilter::reapply(dm());
}

// ---- sorting and marks ----------------------------------------------------------------

void TFormVozaziz::clearindex()
{
    SortOrder::clearindex(*m_titles, *dm().Klient());
}

void TFormVozaziz::sortBy(int column, bool descending)
{
    SortOrder::sortBy(*m_titles, *dm().Klient(), column,
                      descending ? SortOrder::Direction::Descending
                                 : SortOrder::Direction::Ascending);
}

void TFormVozaziz::sDBGrid1TitleClick(int column)
{
    // The print-mark title marks every recipient. Other titles sort only when SortOrder accepts
    // the column; the rest do nothing.
    if (column == HeaderTitles::NamePrint)
        PrintMarks::markAllByTitle(*m_titles, *dm().Klient());
    else if (SortOrder::isSortColumn(column))
        SortOrder::cycle(*m_titles, *dm().Klient(), column);
}

void TFormVozaziz::sBitBtn8Click()
{
    PrintMarks::clearAllMarks(*m_titles, *dm().Klient());
}

void TFormVozaziz::sDBText7Click()
{
    PrintMarks::toggleEnvelope(*dm().Klient(), PrintMarks::EnvelopeKind::Simple);
}

void TFormVozaziz::sDBText8Click()
{
    PrintMarks::toggleEnvelope(*dm().Klient(), PrintMarks::EnvelopeKind::Registered);
}

void TFormVozaziz::sDBText9Click()
{
    PrintMarks::toggleEnvelope(*dm().Klient(), PrintMarks::EnvelopeKind::Valuable);
}

void TFormVozaziz::markClicked(int row, int mark)
{
    runGuarded(this, [&] {
        // The clicked row becomes current first, since the toggles act on the cursor's current
        // record. Any mark other than MarkPrint and MarkZakaz toggles the valuable envelope.
        dm().Klient()->moveTo(row);
        if (mark == RecordPanelDelegate::MarkPrint)
            sDBText7Click();
        else if (mark == RecordPanelDelegate::MarkZakaz)
            sDBText8Click();
        else
            sDBText9Click();
    });
}

void TFormVozaziz::DBCtrlGrid1DblClick()
{
    // The command goes through the command map, so the condition set on N35Click in
    // wireOwnCommands applies.
    m_commands->run(QStringLiteral("N35Click"));
}

// ---- layout ---------------------------------------------------------------------------

void TFormVozaziz::FormResize()
{
    // All eight fixed widths are set first, with columns 1 to 3 given 0; the note column is then
    // set over its entry.
    for (int column = 0; column < 8; ++column)
        m_headerGrid->setGridColumnWidth(column, kColumnWidths[column]);
    // For example, a header grid 1200 pixels wide gives the note column 1200 − 837 = 363. A grid
    // narrower than 837 plus the minimum gets HeaderGrid::kMinimumColumnWidth instead.
    const int note =
        qMax(HeaderGrid::kMinimumColumnWidth, m_headerGrid->width() - kNoteColumnReserve);
    m_headerGrid->setGridColumnWidth(HeaderTitles::Prm, note);
    // With a 363-pixel note column, the panel grid's note gets 353 and the search row's note box
    // gets 363.
    m_panelGrid->setNoteWidth(note - 10);
    m_toolPanel->setNoteBoxWidth(note);
}

// ---- start-up and shutdown ------------------------------------------------------------

void TFormVozaziz::FormCreate()
{
    // The working directory at this call is the base folder, so the db files and fonts are looked
    // up relative to where the program was started.
    m_baseFolder = QDir::currentPath();
    envelopeChoice = EnvelopeChoice();
    info = true;
    registerFonts();
    // When the read fails, the footer label keeps its text.
    if (loadInfoText())
        sLabelInfo()->setText(m_memo->toPlainText());
}

bool TFormVozaziz::loadInfoText()
{
    QString text;
    if (!readTextFile(m_baseFolder + QStringLiteral("/db/info.txt"), &text))
        return false;
    m_memo->setPlainText(text);
    return true;
}

void TFormVozaziz::registerFonts()
{
    EnvelopeFonts::registerFrom(m_baseFolder);
}

void TFormVozaziz::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown limits FormShow to the first showing; later showings skip it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormVozaziz::FormShow()
{
    // A table that could not be opened at start is named once, with the reason, rather
    // than through the error of the first command that needs a closed table.
    if (m_dm && m_dm->openFailure())
        Prompter::instance().error(this, m_dm->openFailure()->message());
    for (const QString& warning : std::as_const(m_startWarnings))
        Prompter::instance().error(this, warning);
    // After a failed open, the group step runs only if the groups table is still open; the
    // messages above are shown first in either case.
    if (m_dm && m_dm->openFailure() && !m_dm->Kateg()->isOpen())
        return;
    // Step 1: the group list. A closed groups table ends the first-show step here.
    const bool listed = runGuarded(this, [this] {
        QComboBox* box = sComboBoxGruppa();
        // Filling the list is no change of the box's text: the search is not re-applied.
        const QSignalBlocker blocker(box);
        box->clear();
        Cursor* kateg = m_dm ? m_dm->Kateg() : nullptr;
        // With no data module, the body returns without an error and leaves the list empty.
        if (!kateg)
            return;
        QStringList groups;
        for (kateg->first(); !kateg->eof(); kateg->next())
            groups << kateg->text(QStringLiteral("Name"));
        box->addItems(groups);
        box->model()->sort(0);
        // With index -1 the edit text stays empty, so no group is pre-selected as a search.
        box->setCurrentIndex(-1);
        // The box keeps its narrow place in the search row; its list opens wide enough to
        // show the longest name whole.
        const QFontMetrics metrics(box->view()->font());
        int widest = box->width();
        for (const QString& group : std::as_const(groups))
            widest = std::max(widest, metrics.horizontalAdvance(group) + kGroupListPadding);
        box->view()->setMinimumWidth(widest);
    });
    // Step 2: ask for the sender's own data when it is incomplete.
    if (listed && m_senderPrompt)
        m_senderPrompt();
}

void TFormVozaziz::FormCloseQuery()
{
    // Every way out clears the marks of all recipients; a closed recipients table is
    // reported, and the program still ends.
    if (m_dm)
        runGuarded(this, [this] { sBitBtn8Click(); });
}

void TFormVozaziz::FormClose()
{
    // The window hides before the farewell box runs, which is why that box centres itself on the
    // screen. exec() blocks until the box's timer accepts it.
    hide();
    if (m_farewell)
        m_farewell->exec();
}

void TFormVozaziz::closeEvent(QCloseEvent* event)
{
    // m_closing makes the mark clearing and the farewell run once; any later close event is
    // accepted at once.
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    FormCloseQuery();
    FormClose();
    // The close is accepted even if clearing the marks failed, so the program still ends.
    event->accept();
}
