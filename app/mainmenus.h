#pragma once

class CommandMap;
class QMenu;
class QWidget;

// The main window's four menus, filled from the command map: the three drop-down menus of
// the top strip and the context menu of the recipient list.
struct MainMenus
{
    MainMenus(CommandMap& commands, QWidget* parent);

    QMenu* PopupMenu;       // "Меню"
    QMenu* PopupMenuPravka; // "Правка"
    QMenu* PopupMenuOtchet; // "Почтовые формы"
    QMenu* PopupMenu1;      // context menu of the header grid and the record panels
};
