#include "postforms/postformshpiplaces.h"

#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "tracking/shpiprinting.h"

ShpiMarks::Place PostFormShpiPlaces::registerPlace(TFormReestr& reestr)
{
    ShpiMarks::Place place;
    place.report = &reestr.QRReestr();
    // Inside column 3 (QRShape2), on the line of the running number.
    place.rect = QRectF(71.4, 4.23, 25.2, 3.97);
    place.points = 8;
    return place;
}

ShpiMarks::Place PostFormShpiPlaces::notificationPlace(TFormZakaz& zakaz)
{
    ShpiMarks::Place place;
    place.report = &zakaz.QRZakaz();
    // On the "№ отправления" rule: the blank's corner lies at 14.95, 12.96 mm in the band,
    // the rule at 28, 135.9 mm in the blank.
    place.rect = QRectF(14.95 + 29.0, 12.96 + 131.4, 70.0, 4.5);
    place.points = 10;
    return place;
}

void PostFormShpiPlaces::addPlaces(ShpiPrinting& shpi, TFormReestr& reestr, TFormZakaz& zakaz)
{
    shpi.addPlace(registerPlace(reestr));
    shpi.addPlace(notificationPlace(zakaz));
}
