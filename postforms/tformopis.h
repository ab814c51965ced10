#pragma once

#include "postforms/postformreport.h"

// The inventory blank (form 107); never shown, it only carries QROpis: one landscape page per
// recipient with two identical copies of the blank and a dashed cut line between them.
class TFormOpis : public PostFormReport
{
    Q_OBJECT

public:
    explicit TFormOpis(QObject* parent = nullptr)
        : PostFormReport(QStringLiteral("QROpis"), PostFormGeometry::inventoryPage(),
                         PostFormGeometry::inventoryElements(), parent)
    {
        setObjectName(QStringLiteral("TFormOpis"));
    }

    Report& QROpis() { return report(); }
};
