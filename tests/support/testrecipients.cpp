/*
 * Inserts and posts a recipient through the cursor, setting fields after the name, then reads back
 * the assigned key.
 */
#include "tests/support/testrecipients.h"

#include "data/cursor.h"

int addTestRecipient(Cursor& klient, const QString& name, const QVariantMap& fields)
{
    klient.insert();
    klient.setValue(QStringLiteral("Name"), name);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        klient.setValue(it.key(), it.value());
    klient.post();
    return klient.value(QStringLiteral("Kod")).toInt();
}
