#pragma once

#include "tracking/shpimarks.h"

class ShpiPrinting;
class TFormReestr;
class TFormZakaz;

// Where the postal forms print an item's identifier: the register's column 3 ("ШПИ") and
// the notification blank's "№ отправления" line. Digits only: both boxes are too small
// for a bar code a scanner reads reliably.
class PostFormShpiPlaces
{
public:
    static ShpiMarks::Place registerPlace(TFormReestr& reestr);
    static ShpiMarks::Place notificationPlace(TFormZakaz& zakaz);
    static void addPlaces(ShpiPrinting& shpi, TFormReestr& reestr, TFormZakaz& zakaz);
};
