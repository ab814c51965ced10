#pragma once

class Cursor;

// The default sender is the one sender row whose flag is set. These walks act on the shared
// senders cursor and leave it on the row they name.
class DefaultSender
{
public:
    // On the current default: clears it, so that there is none. On any other sender: makes
    // it the only default and leaves it current. Does nothing when there is no sender.
    static void toggle(Cursor& myData);

    // Moves to the first sender in key order that is the default. Without one the cursor
    // ends on the last sender and the result is false.
    static bool moveToDefault(Cursor& myData);

    // For output made without a window: the default sender, else the first one. False when
    // the table holds no sender.
    static bool moveToDefaultOrFirst(Cursor& myData);

    // True when the current sender lacks a name, a postal index or an address.
    static bool currentIsIncomplete(const Cursor& myData);
};
