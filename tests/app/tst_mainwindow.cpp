/*
 * Drives the main window through real mouse clicks, key presses and resizes and checks what the
 * recipient table then holds. Each test gets a fresh MainWindowFixture from init, with the window
 * shown and exposed so geometry is real, and cleanup drops it, so no state carries from one test
 * to the next. Helpers turn a header column, a panel mark, a named tool button or a command name
 * into the event a user would cause, and the fixture reads back the visible name column and each
 * recipient's four stored marks. The tests fall into layout, search, sorting and marks, and most
 * first fill the table from kPeople.
 */
#include "app/commandmap.h"
#include "app/headergrid.h"
#include "app/mainmenus.h"
#include "app/tformpoka.h"
#include "app/toolpanel.h"
#include "app/topstrip.h"
#include "controls/recordpanelgrid.h"
#include "recipients/headertitles.h"
#include "recipients/printmarks.h"
#include "tests/app/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <stdexcept>

namespace {

// The stored mark fields hold these texts; kNoMarks is a recipient with all four marks off.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
// Mark order as storedMarks returns it, shown by the tests below: print, registered, inventory,
// notification.
const QStringList kNoMarks = {kFalse, kFalse, kFalse, kFalse};

// Six recipients; in А-Я order: Ёлкин, Иванов, ООО Иванко, Петров, Сидорова, Смирнова.
const QList<MainWindowFixture::Recipient> kPeople = {
    {"Иванов Иван", "125009", "г. Москва, ул. Тверская, 1", "Клиенты", "звонить утром"},
    {"ООО Иванко", "612345", "г. Киров, ул. Ленина, 5", "Постоянные клиенты", ""},
    {"Петров Пётр", "190000", "г. Санкт-Петербург, Невский пр., 10", "Поставщики", "VIP"},
    {"Сидорова Анна", "344000", "", "Банки", "vip-клиент"},
    {"Ёлкин Семён", "630000", "г. Новосибирск", "Клиенты", ""},
    {"Смирнова Ива", "101000", "г. Москва, ул. Арбат, 3", "", ""},
};

// Clicks the middle of a column's header section; a hidden column of width zero is clicked at its
// left edge.
void clickTitle(HeaderGrid* grid, int column)
{
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// panelRect is invalid for a row that is not on screen, so only visible rows can be clicked;
// markRect is relative to a panel's top-left corner.
void clickMark(RecordPanelGrid* grid, int row, int mark)
{
    const QRect panel = grid->panelRect(row);
    QVERIFY2(panel.isValid(), "row not in view");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      panel.topLeft() + RecordPanelDelegate::markRect(mark).center());
}

// Finds the tool button by its object name and clicks it; a missing name fails the check.
void clickPicture(TFormVozaziz* window, const char* name)
{
    auto* button = window->findChild<QToolButton*>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text as key presses carrying the characters (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // Key_unknown with the character as text, so the line edit inserts exactly that character,
        // Cyrillic included.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Raises a command by name through the window's command map, as its menu entry or button would; a
// missing or disabled command fails.
void trigger(TFormVozaziz* window, const char* name)
{
    QAction* action = window->commandMap()->action(QLatin1String(name));
    QVERIFY2(action && action->isEnabled(), name);
    action->trigger();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Recreated for every test in init; owns the window and data that w points into.
    std::unique_ptr<MainWindowFixture> f;
    // Comes from the fixture, so it is cleared together with f in cleanup.
    TFormVozaziz* w = nullptr;

    void addPeople()
    {
        for (const auto& p : kPeople)
            f->add(p);
        // Adding leaves the current row on the last recipient; the tests start from the first.
        f->klient()->first();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->isValid());
        w = f->window();
        w->show();
        // Column widths and panel positions are checked against real geometry, which exists only
        // once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup()
    {
        f.reset();
        w = nullptr;
    }

    // ---- layout -----------------------------------------------------------------------

    void resize_noteColumnAndNoteTextsFollow()
    {
        HeaderGrid* grid = w->sDBGrid1();
        // The note column takes all width the other columns leave, 837 pixels less than the grid.
        QCOMPARE(grid->gridColumnWidth(8), grid->width() - 837);
        const int note = grid->gridColumnWidth(8);
        QList<int> others;
        for (int c = 0; c < 8; ++c)
            others << grid->gridColumnWidth(c);
        // Fixed widths of columns 0 to 7, 807 in all; columns 1, 2 and 3 are hidden.
        QCOMPARE(others, (QList<int>{97, 0, 0, 0, 300, 75, 250, 85}));
        // Hidden columns take no room, and each title sits over its panel separator.
        QHeaderView* header = grid->horizontalHeader();
        for (int c : {1, 2, 3})
            QCOMPARE(header->sectionSize(c), 0);
        QCOMPARE(header->sectionViewportPosition(4), 101);
        QCOMPARE(header->sectionViewportPosition(8), 815);

        // Widening the window by 200 pixels must give all 200 to the note column and none to the
        // others.
        w->resize(w->width() + 200, w->height());
        QTRY_COMPARE(grid->gridColumnWidth(8), note + 200);
        for (int c = 0; c < 8; ++c)
            QCOMPARE(grid->gridColumnWidth(c), others.at(c));
        QCOMPARE(w->sEditPrm()->width(), note + 200);
        // The panel's note text runs 10 pixels narrower than the column and its data rect matches
        // that width, so note texts grow with the column.
        QCOMPARE(w->DBCtrlGrid1()->delegate().noteWidth(), note + 200 - 10);
        QCOMPARE(w->DBCtrlGrid1()->delegate().dataRect(RecordPanelDelegate::DataPrm).width(),
                 note + 190);
    }

    void resize_panelCountFromGridHeight_data()
    {
        QTest::addColumn<int>("gridHeight");
        QTest::addColumn<int>("panels");
        // The rows check that the count follows the height: 530 gives ten panels, 106 two, and 52
        // still one.
        QTest::newRow("530 px") << 530 << 10;
        QTest::newRow("52 px, never fewer than one") << 52 << 1;
        QTest::newRow("106 px") << 106 << 2;
    }
    void resize_panelCountFromGridHeight()
    {
        QFETCH(int, gridHeight);
        QFETCH(int, panels);
        RecordPanelGrid* grid = w->DBCtrlGrid1();
        // Height of everything but the grid, so the window can be sized to give the grid exactly
        // the wanted height.
        const int others = w->height() - grid->height();
        w->resize(w->width(), others + gridHeight);
        QTRY_COMPARE(grid->height(), gridHeight);
        QCOMPARE(grid->panelCount(), panels);
        // Together with the next check: as many whole panels as fit in the viewport, with no room
        // for one more.
        QVERIFY(grid->panelHeight() * panels <= grid->viewport()->height());
        QVERIFY(grid->panelHeight() * (panels + 1) > grid->viewport()->height());
    }

    void menus_openBelowTheirButtons()
    {
        // With the window frame at (100, 50), each popup is expected at a fixed point below its
        // label in the top strip.
        w->move(100, 50);
        QTRY_COMPARE(w->frameGeometry().topLeft(), QPoint(100, 50));
        QTest::mouseClick(w->topStrip()->sLabel4(), Qt::LeftButton);
        QMenu* menu = w->menus().PopupMenu;
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QPoint(110, 99));
        menu->hide();
        QTest::mouseClick(w->topStrip()->sLabel6(), Qt::LeftButton);
        QTRY_VERIFY(w->menus().PopupMenuOtchet->isVisible());
        // The second menu opens 86 pixels to the right of the first, under its own label.
        QCOMPARE(w->menus().PopupMenuOtchet->pos(), QPoint(100 + 86 + 10, 99));
        w->menus().PopupMenuOtchet->hide();
    }

    // Commands of dialogs still to come are present but disabled; wiring one enables every
    // control that raises it, and the edit command needs a row in view.
    void commands_wiredByTheProgram_editNeedsARow()
    {
        CommandMap* map = w->commandMap();
        // Every command of the window is wired by the program itself.
        for (const char* wired : {"sBitBtn1Click", "N27Click", "N35Click", "N33Click", "N7Click",
                                  "N4Click", "N39Click", "N112Click", "N1Click", "N2Click",
                                  "N8Click", "N3Click", "N45Click", "sBitBtn5Click"}) {
            // A command can have several actions, one per control that raises it; every one must
            // be enabled.
            for (QAction* a : map->actions(QLatin1String(wired)))
                QVERIFY2(a->isEnabled(), wired);
        }
        QCOMPARE(map->actions(QStringLiteral("N35Click")).size(), 2); // Правка and context menu
        QCOMPARE(map->action(QStringLiteral("N33"))->shortcut(), QKeySequence(Qt::Key_Delete));

        int edits = 0;
        // Rewiring the edit command replaces what it runs with a counter, so each call can be
        // counted.
        map->wire(QStringLiteral("N35Click"), [&] { ++edits; });
        for (QAction* a : map->actions(QStringLiteral("N35Click")))
            QVERIFY(a->isEnabled());
        // With the table empty the edit command runs nothing.
        map->action(QStringLiteral("N35"))->trigger();
        QCOMPARE(edits, 0); // no recipient yet
        // Wiring a name the map does not know, here a misspelt one, throws instead of being
        // ignored.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 map->wire(QStringLiteral("N35Clik"), [] {}));

        addPeople();
        RecordPanelGrid* grid = w->DBCtrlGrid1();
        // Middle of the name text in the second visible panel.
        const QPoint name = grid->panelRect(1).topLeft() +
                            grid->delegate().dataRect(RecordPanelDelegate::DataName).center();
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, name);
        QCOMPARE(edits, 1);
        // The double click also made that panel's recipient current, row 1, before the edit ran.
        QCOMPARE(f->klient()->recNo(), 1);
        // A double click beside the texts opens nothing.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->panelRect(1).topLeft() + QPoint(100, 20));
        QCOMPARE(edits, 1);
    }

    void headerGrid_rightClickOpensTheContextMenu()
    {
        addPeople();
        QHeaderView* titles = w->sDBGrid1()->horizontalHeader();
        // The event is sent straight to the header viewport with local and global points, rather
        // than through a mouse click.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5),
                                titles->viewport()->mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(titles->viewport(), &event);
        QVERIFY(w->menus().PopupMenu1->isVisible());
        w->menus().PopupMenu1->hide();
    }

    // Enter in the group box searches; it must not add the typed text as a group. The list
    // opens as wide as its longest name while the box keeps its place.
    void groupBox_enterAddsNoGroup_listShowsLongNamesWhole()
    {
        // One group whose name is wider than the box, stored before FormShow fills the list.
        f->dm()->Kateg()->insert();
        f->dm()->Kateg()->setValue(QStringLiteral("Name"), QStringLiteral("Постоянные клиенты"));
        f->dm()->Kateg()->post();
        w->FormShow(); // the group list as the first showing fills it
        QComboBox* box = w->sComboBoxGruppa();
        QCOMPARE(box->count(), 1);
        // Opening the search row makes the group box usable for typing.
        clickPicture(w, "sBitBtn10");
        typeText(box->lineEdit(), QStringLiteral("Друзья"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), 1);
        // The box keeps its 86-pixel width while its drop-down list is at least as wide as the
        // longest group name.
        QCOMPARE(box->width(), 86);
        const int needed = QFontMetrics(box->view()->font())
                               .horizontalAdvance(QStringLiteral("Постоянные клиенты"));
        QVERIFY(box->view()->minimumWidth() > needed);
    }

    // ---- search -----------------------------------------------------------------------

    void search_data()
    {
        // komu, index, adres, group and prm are typed into the five search boxes in that order.
        QTest::addColumn<QString>("komu");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("prm");
        QTest::addColumn<QStringList>("expected");
        // Every recipient in А-Я order, which is also the order expected in each row.
        const QStringList all = {"Ёлкин Семён", "Иванов Иван",   "ООО Иванко",
                                 "Петров Пётр", "Сидорова Анна", "Смирнова Ива"};
        // Surrounding blanks are ignored and case does not matter; "иван" sits inside "Иванко"
        // too, but not in "Смирнова Ива".
        QTest::newRow("trimmed, any case, anywhere")
            << "  иван  "
            << ""
            << ""
            << ""
            << "" << QStringList{"Иванов Иван", "ООО Иванко"};
        // "12" is found in 125009 and in 612345.
        QTest::newRow("index substring") << ""
                                         << "12"
                                         << ""
                                         << ""
                                         << "" << QStringList{"Иванов Иван", "ООО Иванко"};
        // "клиент" matches "Клиенты" and "Постоянные клиенты" but no other group.
        QTest::newRow("group is a substring, not a name")
            << ""
            << ""
            << ""
            << "клиент"
            << "" << QStringList{"Ёлкин Семён", "Иванов Иван", "ООО Иванко"};
        // Boxes combine: "ООО Иванко" holds "ива" but is in Киров, so the Moscow address excludes
        // it.
        QTest::newRow("all boxes must match") << "ива"
                                              << ""
                                              << "москва"
                                              << ""
                                              << "" << QStringList{"Иванов Иван", "Смирнова Ива"};
        QTest::newRow("blanks narrow nothing") << "   "
                                               << ""
                                               << ""
                                               << ""
                                               << "" << all;
        // Any text in the address box hides Сидорова, whose address is empty.
        QTest::newRow("empty address hidden once the box holds text")
            << ""
            << ""
            << "г"
            << ""
            << ""
            << QStringList{"Ёлкин Семён", "Иванов Иван", "ООО Иванко", "Петров Пётр",
                           "Смирнова Ива"};
        QTest::newRow("ё and Ё") << "СЕМЁН"
                                 << ""
                                 << ""
                                 << ""
                                 << "" << QStringList{"Ёлкин Семён"};
        QTest::newRow("е does not find ё") << "семен"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << QStringList{};
        // Case is ignored in Latin text too: "VIP" and "vip-клиент" both match.
        QTest::newRow("Latin note") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "vip" << QStringList{"Петров Пётр", "Сидорова Анна"};
        QTest::newRow("nothing matches") << "zzz"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, komu);
        QFETCH(QString, index);
        QFETCH(QString, adres);
        QFETCH(QString, group);
        QFETCH(QString, prm);
        QFETCH(QStringList, expected);
        addPeople();
        clickPicture(w, "sBitBtn10");
        // With the search row open the tool panel is 92 pixels high; closed it is 52.
        QCOMPARE(w->toolPanel()->panelHeight(), 92);
        typeText(w->sEditKomu(), komu);
        typeText(w->sEditIndex(), index);
        typeText(w->sEditAdres(), adres);
        typeText(w->sComboBoxGruppa()->lineEdit(), group);
        typeText(w->sEditPrm(), prm);
        QCOMPARE(f->column(), expected);
        // The panel list is disabled whenever no recipient matches, and otherwise the first row is
        // made current.
        QCOMPARE(w->DBCtrlGrid1()->isEnabled(), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(f->klient()->recNo(), 0);
    }

    void search_emptyingTheBox_bringsRowsBackAndEnablesTheList()
    {
        addPeople();
        clickPicture(w, "sBitBtn10");
        typeText(w->sEditKomu(), QStringLiteral("zzz"));
        QVERIFY(!w->DBCtrlGrid1()->isEnabled());
        // Clearing a box re-runs the search, so all six rows return and the list is enabled again.
        w->sEditKomu()->clear();
        QCOMPARE(f->column().size(), 6);
        QVERIFY(w->DBCtrlGrid1()->isEnabled());
    }

    void search_toggle_showsAndHidesRowAndEmptiesBoxes()
    {
        addPeople();
        clickPicture(w, "sBitBtn10");
        // The data module's Tag is 1 while the search row is open and 0 once it closes.
        QCOMPARE(f->dm()->Tag(), 1);
        QVERIFY(f->klient()->filtered());
        typeText(w->sEditKomu(), QStringLiteral("иван"));
        typeText(w->sEditIndex(), QStringLiteral("6"));
        // Only "ООО Иванко" both holds "иван" and has a 6 in its index, 612345.
        QCOMPARE(f->column(), QStringList{"ООО Иванко"});

        // The menu entry runs the same toggle, closing the row: boxes hidden and emptied, all rows
        // back, first row current.
        trigger(w, "PopupMenuPravka_sBitBtn10"); // the same command from the menu
        QCOMPARE(w->toolPanel()->panelHeight(), 52);
        QVERIFY(!w->sEditKomu()->isVisible());
        QCOMPARE(f->dm()->Tag(), 0);
        QVERIFY(w->sEditKomu()->text().isEmpty() && w->sEditIndex()->text().isEmpty());
        QCOMPARE(f->column().size(), 6);
        QCOMPARE(f->klient()->recNo(), 0);
    }

    void search_turnedOnWithUnsavedEdit_storesItFirst()
    {
        addPeople();
        f->klient()->moveTo(3);
        // The value change leaves the cursor in an edit state that the search must not discard.
        f->klient()->setValue(QStringLiteral("Prm"), QStringLiteral("новое"));
        clickPicture(w, "sBitBtn10");
        // Opening search first posts the pending edit, so the cursor is back in Browse and the new
        // note is in place.
        QCOMPARE(f->klient()->state(), Cursor::State::Browse);
        QCOMPARE(f->column().size(), 6);
        QCOMPARE(f->klient()->recNo(), 0);
        QCOMPARE(f->column(QStringLiteral("Prm")).at(3), QStringLiteral("новое"));
        // After a refresh the note is still there, so the edit was stored and not only kept in the
        // cursor.
        f->klient()->refresh();
        QCOMPARE(f->column(QStringLiteral("Prm")).at(3), QStringLiteral("новое"));
    }

    // What the print run leaves behind: the guard down while the row is still shown.
    void search_guardDown_boxesNarrowNothingUntilSearchPressedTwice()
    {
        addPeople();
        clickPicture(w, "sBitBtn10");
        // Tag 0 with the search row still open: typing then filters nothing.
        f->dm()->setTag(0);
        typeText(w->sEditKomu(), QStringLiteral("иван"));
        QCOMPARE(f->column().size(), 6);
        // Closing and reopening the search row raises the guard again, so the same text now finds
        // two rows.
        clickPicture(w, "sBitBtn10");
        clickPicture(w, "sBitBtn10");
        typeText(w->sEditKomu(), QStringLiteral("иван"));
        QCOMPARE(f->column().size(), 2);
    }

    void search_andFilterExpression_applyTogether_untilSearchClears()
    {
        // Two of the three are marked MetZakaz, so the filter expression below keeps only those
        // two.
        f->add(kPeople[0], QStringLiteral("MetZakaz"));
        f->add(kPeople[1]);
        f->add(kPeople[5], QStringLiteral("MetZakaz"));
        clickPicture(w, "sBitBtn10");
        // As the postal-form commands do.
        f->klient()->setFilter(QStringLiteral("MetZakaz='True'"));
        f->klient()->setFiltered(true);
        typeText(w->sEditKomu(), QStringLiteral("иван"));
        // "ООО Иванко" contains "иван" but has no MetZakaz mark, so only Иванов stays.
        QCOMPARE(f->column(), QStringList{"Иванов Иван"});
        w->sEditKomu()->clear();
        QCOMPARE(f->column(), (QStringList{"Иванов Иван", "Смирнова Ива"}));
        // Closing and reopening the search row also drops the filter expression, bringing all
        // three back.
        clickPicture(w, "sBitBtn10");
        clickPicture(w, "sBitBtn10");
        QVERIFY(f->klient()->filter().isEmpty());
        QCOMPARE(f->column().size(), 3);
    }

    // ---- sorting ----------------------------------------------------------------------

    void sort_titleClicksCycle_andMoveToAnotherColumn()
    {
        for (const char* name : {"Есенин", "Абрамов", "Ёлкин", "Жуков", "Ежов"})
            f->add({QString::fromUtf8(name), QString(), QString(), QString(), QString()});
        HeaderGrid* grid = w->sDBGrid1();
        // Before any click the name column is sorted А-Я.
        QCOMPARE(grid->title(4), QStringLiteral("Получатель А-Я"));
        // Ё sorts with Е.
        QCOMPARE(f->column(), (QStringList{"Абрамов", "Ежов", "Ёлкин", "Есенин", "Жуков"}));

        // Clicks on one title cycle А-Я (Name1), Я-А (Name2), no sort (empty index name, order of
        // adding), and back to А-Я.
        clickTitle(grid, 4);
        QCOMPARE(grid->title(4), QStringLiteral("Получатель Я-А"));
        QCOMPARE(f->klient()->indexName(), QStringLiteral("Name2"));
        QCOMPARE(f->column(), (QStringList{"Жуков", "Есенин", "Ёлкин", "Ежов", "Абрамов"}));
        clickTitle(grid, 4);
        QCOMPARE(grid->title(4), QStringLiteral("Получатель"));
        QCOMPARE(f->klient()->indexName(), QString());
        QCOMPARE(f->column(), (QStringList{"Есенин", "Абрамов", "Ёлкин", "Жуков", "Ежов"}));
        clickTitle(grid, 4);
        QCOMPARE(grid->title(4), QStringLiteral("Получатель А-Я"));
        QCOMPARE(f->klient()->indexName(), QStringLiteral("Name1"));

        // A click on another column resets the first title to its plain text and starts the new
        // column at А-Я (Index1).
        clickTitle(grid, 5);
        QCOMPARE(grid->title(4), QStringLiteral("Получатель"));
        QCOMPARE(grid->title(5), QStringLiteral("Индекс А-Я"));
        QCOMPARE(f->klient()->indexName(), QStringLiteral("Index1"));
    }

    void sort_menuEntries_keepTitleAndIndexInStep_andKeepSearch()
    {
        addPeople();
        clickPicture(w, "sBitBtn10");
        // Matching "г." drops Сидорова, whose address is empty, so five rows remain under the
        // search.
        typeText(w->sEditAdres(), QStringLiteral("г."));
        const QStringList matching = f->column();
        HeaderGrid* grid = w->sDBGrid1();
        // The menu sort entries set the title and the index together and reset the name column's
        // title.
        trigger(w, "N19");
        QCOMPARE(grid->title(6), QStringLiteral("Адрес А-Я"));
        QCOMPARE(grid->title(4), QStringLiteral("Получатель"));
        trigger(w, "N20");
        QCOMPARE(grid->title(6), QStringLiteral("Адрес Я-А"));
        QCOMPARE(f->klient()->indexName(), QStringLiteral("Adres2"));
        // Descending: Санкт-Петербург before Новосибирск, Москва and Киров.
        QCOMPARE(f->column(QStringLiteral("Adres")).first(),
                 QStringLiteral("г. Санкт-Петербург, Невский пр., 10"));
        QStringList sorted = f->column();
        sorted.sort();
        QStringList expected = matching;
        expected.sort();
        // Compared as sorted lists: the order changed but the rows the search keeps are the same.
        QCOMPARE(sorted, expected);

        trigger(w, "N24");
        QCOMPARE(grid->title(8), QStringLiteral("Примечание Я-А"));
        QCOMPARE(grid->title(6), QStringLiteral("Адрес"));
        // This entry clears all sorting: each title back to its start text without " А-Я", and no
        // index.
        trigger(w, "N25");
        for (int c = 4; c <= 8; ++c)
            QCOMPARE(grid->title(c), HeaderTitles::startTitle(c).remove(QStringLiteral(" А-Я")));
        QCOMPARE(f->klient()->indexName(), QString());
    }

    // ---- marks ------------------------------------------------------------------------

    void marks_envelopeKindsAreExclusive_notificationUntouched()
    {
        // The first recipient starts with only the notification mark.
        f->add(kPeople[0], QStringLiteral("MetUvedomlenie"));
        f->add(kPeople[1]);
        f->klient()->first();
        RecordPanelGrid* grid = w->DBCtrlGrid1();
        const QString name = kPeople[0].name;

        // Registered set: print and inventory stay off and notification stays on; the check
        // columns show the new texts.
        clickMark(grid, 0, RecordPanelDelegate::MarkZakaz);
        QCOMPARE(f->storedMarks(name), (QStringList{kFalse, kTrue, kFalse, kTrue}));
        QCOMPARE(f->column(QStringLiteral("MetzakazCheck")).at(0), QStringLiteral("[x] Заказное"));
        QCOMPARE(f->column(QStringLiteral("MetPrintCheck")).at(0), QStringLiteral("[  ] Простое"));
        // Inventory set switches registered off, so at most one envelope kind is on at a time.
        clickMark(grid, 0, RecordPanelDelegate::MarkOpis);
        QCOMPARE(f->storedMarks(name), (QStringList{kFalse, kFalse, kTrue, kTrue}));
        // A second click on the same mark turns it off, leaving no envelope kind.
        clickMark(grid, 0, RecordPanelDelegate::MarkOpis);
        QCOMPARE(f->storedMarks(name), (QStringList{kFalse, kFalse, kFalse, kTrue}));

        // Another panel's mark: that recipient becomes current and is toggled.
        clickMark(grid, 1, RecordPanelDelegate::MarkPrint);
        QCOMPARE(f->klient()->recNo(), 1);
        QCOMPARE(f->storedMarks(kPeople[1].name), (QStringList{kTrue, kFalse, kFalse, kFalse}));
        QCOMPARE(f->storedMarks(name), (QStringList{kFalse, kFalse, kFalse, kTrue}));

        // The notification toggle, as the envelope type dialog runs it, leaves the kind.
        PrintMarks::toggleNotification(*f->klient());
        QCOMPARE(f->storedMarks(kPeople[1].name), (QStringList{kTrue, kFalse, kFalse, kTrue}));
    }

    void markAll_withSearch_marksOnlyTheRowsInView_thenUnmarks()
    {
        f->add(kPeople[0], QStringLiteral("MetZakaz"));
        f->add(kPeople[1], QStringLiteral("MetOpis"));
        f->add(kPeople[2], QStringLiteral("MetZakaz"));
        f->add(kPeople[3], QStringLiteral("MetUvedomlenie"));
        f->add(kPeople[5]);
        clickPicture(w, "sBitBtn10");
        // "ива" keeps Иванов, ООО Иванко and Смирнова; Петров and Сидорова are out of view.
        typeText(w->sEditKomu(), QStringLiteral("ива"));
        QCOMPARE(f->column(), (QStringList{"Иванов Иван", "ООО Иванко", "Смирнова Ива"}));
        HeaderGrid* grid = w->sDBGrid1();

        // A click on the print title marks print on every row in view, switching off each row's
        // other envelope kind but not notification.
        clickTitle(grid, 0);
        QCOMPARE(grid->title(0), QStringLiteral("[x] Печать"));
        for (const QString& name : f->column())
            QCOMPARE(f->storedMarks(name).mid(0, 3), (QStringList{kTrue, kFalse, kFalse}));
        // Петров, out of view, keeps his registered mark and gets no print mark.
        QCOMPARE(f->storedMarks(kPeople[2].name), (QStringList{kFalse, kTrue, kFalse, kFalse}));
        QCOMPARE(f->klient()->recNo(), 2); // the last row in view
        QVERIFY(!f->klient()->controlsDisabled());

        f->klient()->moveTo(0);
        // Row 0 switched to registered, which clears its print mark.
        clickMark(w->DBCtrlGrid1(), 0, RecordPanelDelegate::MarkZakaz);
        // The second title click takes print off each row in view and touches nothing else.
        clickTitle(grid, 0);
        QCOMPARE(grid->title(0), QStringLiteral("[  ] Печать"));
        QCOMPARE(f->storedMarks(kPeople[0].name), (QStringList{kFalse, kTrue, kFalse, kFalse}));
        QCOMPARE(f->storedMarks(kPeople[1].name), kNoMarks);
        QCOMPARE(f->storedMarks(kPeople[3].name), (QStringList{kFalse, kFalse, kFalse, kTrue}));
    }

    void unmarkAll_onEmptyList_onlyFlipsTheTitle()
    {
        f->add(kPeople[0], QStringLiteral("MetPrint"));
        HeaderGrid* grid = w->sDBGrid1();
        clickTitle(grid, 0);
        clickPicture(w, "sBitBtn10");
        typeText(w->sEditKomu(), QStringLiteral("zzz"));
        // Called directly because the list is empty; the call only flips the title, and the stored
        // print mark stays on.
        w->sDBGrid1TitleClick(0);
        QCOMPARE(grid->title(0), QStringLiteral("[  ] Печать"));
        QCOMPARE(f->storedMarks(kPeople[0].name), (QStringList{kTrue, kFalse, kFalse, kFalse}));
    }

    void clearAll_withSearch_clearsEveryRow_showsAll_keepsBoxes()
    {
        f->add(kPeople[0], QStringLiteral("MetPrint"));
        f->add(kPeople[1], QStringLiteral("MetZakaz"));
        f->add(kPeople[2], QStringLiteral("MetOpis"));
        f->add(kPeople[3], QStringLiteral("MetUvedomlenie"));
        f->add(kPeople[4]);
        HeaderGrid* grid = w->sDBGrid1();
        clickTitle(grid, 0);
        clickPicture(w, "sBitBtn10");
        typeText(w->sEditKomu(), QStringLiteral("ива"));
        QCOMPARE(f->column().size(), 2);

        // This button clears every mark on every row, not only those in view, and drops the
        // filtering, while the search text stays in its box.
        clickPicture(w, "sBitBtn8");
        QVERIFY(!f->klient()->filtered());
        QCOMPARE(f->column().size(), 5);
        for (const auto& p : kPeople.mid(0, 5))
            QCOMPARE(f->storedMarks(p.name), kNoMarks);
        QCOMPARE(w->sEditKomu()->text(), QStringLiteral("ива"));
        QCOMPARE(grid->title(0), QStringLiteral("[  ] Печать"));
        // No question is asked before clearing.
        QVERIFY(f->prompter().shown().isEmpty());

        // Typing again resumes the search with the box's whole text, "иван", finding two rows.
        typeText(w->sEditKomu(), QStringLiteral("н"));
        QCOMPARE(f->column(), (QStringList{"Иванов Иван", "ООО Иванко"}));
    }

    void shutdown_clearsMarksAndResetsTitles()
    {
        f->add(kPeople[0]);
        clickTitle(w->sDBGrid1(), 0);
        QCOMPARE(f->storedMarks(kPeople[0].name).at(0), kTrue);
        // A short interval for the FormPoka timer so closing does not wait long.
        f->windows().FormPoka()->Timer1()->setInterval(10);
        // Closing the window resets the print title and clears stored marks.
        QVERIFY(w->close());
        QCOMPARE(w->sDBGrid1()->title(0), QStringLiteral("[  ] Печать"));
        QCOMPARE(f->storedMarks(kPeople[0].name), kNoMarks);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
