/*
 * Builds the main window's four menus through the command map, so every entry is an action that
 * stays disabled until its handler is wired. The edit and delete handlers appear in both the edit
 * menu and the context menu. They get different object names, so CommandMap::action finds each one
 * separately, while one wire enables both.
 */
#include "app/mainmenus.h"

#include "app/commandmap.h"

#include <QAction>
#include <QMenu>

namespace {

// Creates the action in the map, which owns it, and also places it in the menu; the text is read
// as UTF-8 so the Russian captions are kept intact.
QAction* addEntry(QMenu* menu, CommandMap& commands, const char* handler, const char* name,
                  const char* text)
{
    QAction* action =
        commands.add(QLatin1String(handler), QLatin1String(name), QString::fromUtf8(text));
    menu->addAction(action);
    return action;
}

// Adds a submenu titled with the column name, holding an ascending entry (А-Я) and a descending
// one (Я-А), each with its own handler.
void addSortEntries(QMenu* sortMenu, CommandMap& commands, const char* column,
                    const char* ascending, const char* ascendingName, const char* descending,
                    const char* descendingName)
{
    QMenu* sub = sortMenu->addMenu(QString::fromUtf8(column));
    addEntry(sub, commands, ascending, ascendingName, "А-Я");
    addEntry(sub, commands, descending, descendingName, "Я-А");
}

// Parented to the given widget, which deletes the menu along with itself.
QMenu* newMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

} // namespace

MainMenus::MainMenus(CommandMap& c, QWidget* parent)
{
    PopupMenu = newMenu(parent, "PopupMenu");
    addEntry(PopupMenu, c, "sBitBtn5Click", "PopupMenu_sBitBtn5", "Печать");
    addEntry(PopupMenu, c, "NZhurnalClick", "NZhurnal", "Журнал отправлений");
    // Separators divide the entries into groups: print and journal, exchange, the designer, about,
    // and exit.
    PopupMenu->addSeparator();
    addEntry(PopupMenu, c, "N3Click", "N3", "Импорт");
    addEntry(PopupMenu, c, "N45Click", "N45", "Экспорт");
    PopupMenu->addSeparator();
    addEntry(PopupMenu, c, "N8Click", "N8", "Дизайнер конвертов");
    PopupMenu->addSeparator();
    addEntry(PopupMenu, c, "N4Click", "N4", "О программе");
    PopupMenu->addSeparator();
    addEntry(PopupMenu, c, "N5Click", "N5", "Закрыть программу");

    PopupMenuPravka = newMenu(parent, "PopupMenuPravka");
    // The sort submenu is not a command, so it is created directly rather than through the map.
    QMenu* sorting = PopupMenuPravka->addMenu(QStringLiteral("Сортировки"));
    sorting->setObjectName(QStringLiteral("N14"));
    addSortEntries(sorting, c, "Получатель", "N15Click", "N15", "N16Click", "N16");
    addSortEntries(sorting, c, "Индекс", "N17Click", "N17", "N18Click", "N18");
    addSortEntries(sorting, c, "Адрес", "N19Click", "N19", "N20Click", "N20");
    addSortEntries(sorting, c, "Группа", "N21Click", "N21", "N22Click", "N22");
    addSortEntries(sorting, c, "Примечание", "N23Click", "N23", "N24Click", "N24");
    // This entry sits in the sort submenu beside the per-column submenus rather than inside one of
    // them.
    addEntry(sorting, c, "N25Click", "N25", "Отключить сортировку");
    addEntry(PopupMenuPravka, c, "sBitBtn10Click", "PopupMenuPravka_sBitBtn10", "Поиск");
    addEntry(PopupMenuPravka, c, "N27Click", "N27", "Создать группы");
    PopupMenuPravka->addSeparator();
    addEntry(PopupMenuPravka, c, "N35Click", "N35", "Редактировать строку");
    // Shown in the menu; the list's own Del shortcut lives on the context menu's entry.
    addEntry(PopupMenuPravka, c, "N33Click", "N33", "Удалить строку(и)")
        ->setShortcut(QKeySequence(Qt::Key_Delete));
    PopupMenuPravka->addSeparator();
    addEntry(PopupMenuPravka, c, "N7Click", "N7", "Мои данные");

    PopupMenuOtchet = newMenu(parent, "PopupMenuOtchet");
    addEntry(PopupMenuOtchet, c, "N112Click", "N112", "Форма реестра");
    addEntry(PopupMenuOtchet, c, "N1Click", "N1", "Форма уведомления");
    addEntry(PopupMenuOtchet, c, "N2Click", "N2", "Форма описи");
    addEntry(PopupMenuOtchet, c, "NShpiClick", "NShpi", "Идентификаторы ШПИ…");
    PopupMenuOtchet->addSeparator();
    addEntry(PopupMenuOtchet, c, "N39Click", "N39", "Обратная связь");

    PopupMenu1 = newMenu(parent, "PopupMenu1");
    addEntry(PopupMenu1, c, "N35Click", "PopupMenu1_N35", "Редактировать строку");
    QAction* remove = addEntry(PopupMenu1, c, "N33Click", "PopupMenu1_N33", "Удалить строку");
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    // Del deletes only while the list has the focus, never while typing in a search box.
    remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}
