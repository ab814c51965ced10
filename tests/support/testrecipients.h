#pragma once

#include <QString>
#include <QVariantMap>

class Cursor;

// Adds a recipient through the cursor, as the editor does (so the key rule and default
// marks run), with a name and any further fields; returns the stored key.
int addTestRecipient(Cursor& klient, const QString& name, const QVariantMap& fields = {});
