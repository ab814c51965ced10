/*
 * Routes both index elements of the notification blank through IndexSpacing::spaced.
 */
#include "postforms/tformzakaz.h"

#include "postforms/indexspacing.h"

TFormZakaz::TFormZakaz(QObject* parent)
    : PostFormReport(QStringLiteral("QRZakaz"), PostFormGeometry::notificationPage(),
                     PostFormGeometry::notificationElements(), parent)
{
    setObjectName(QStringLiteral("TFormZakaz"));
    // The sender's and recipient's indexes share one static hook, since spacing needs neither row
    // nor date.
    for (const char* index : {"QRDBText1", "QRDBText3"})
        report().setTextHook(QString::fromLatin1(index), &TFormZakaz::QRDBText1Print);
}

QString TFormZakaz::QRDBText1Print(const QString& text)
{
    return IndexSpacing::spaced(text);
}
