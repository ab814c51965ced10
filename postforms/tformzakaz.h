#pragma once

#include "postforms/postformreport.h"

// The notification blank (form 119); never shown, it only carries QRZakaz: one page per
// recipient, the current sender in the return part on every page.
class TFormZakaz : public PostFormReport
{
    Q_OBJECT

public:
    explicit TFormZakaz(QObject* parent = nullptr);

    Report& QRZakaz() { return report(); }

    // Print hook of both index elements (sender's and recipient's).
    static QString QRDBText1Print(const QString& text);
};
