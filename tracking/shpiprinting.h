#pragma once

#include "tracking/shpimarks.h"
#include "tracking/shpistore.h"

#include <QDate>
#include <QHash>
#include <QList>

// Identifiers in a print run: when the user asked for them, every registered or valuable
// envelope takes the next free identifier before anything prints; the envelopes and the
// postal forms of that run show it until the run finishes; the log rows are then linked to
// their identifiers. Identifiers of a run that is cancelled after they were issued stay
// spent and are never issued again (some envelopes may already carry them).
class ShpiPrinting
{
public:
    ShpiPrinting(ShpiStore& store, const QString& baseFolder);

    // The reports that show the identifiers (envelopes, register, notification blank).
    void addPlace(const ShpiMarks::Place& place) { m_places.append(place); }

    // "Печатать ШПИ": remembered in the settings file; off until the user ticks it.
    bool enabled() const;
    void setEnabled(bool on);

    // Issues one identifier per recipient key and shows them on every place. False with
    // *error in Russian when they cannot be issued (too few left, the file failed); nothing
    // is issued then.
    bool assign(const QList<int>& kodKlient, const QDate& day, QString* error);
    QString identifierOf(int kodKlient) const { return m_assigned.value(kodKlient); }
    // A warning in Russian when the stock has fallen below the configured level; else empty.
    QString lowStockWarning();
    // Records each log row's kind and identifier. False with *error when that failed.
    bool logged(const QList<ShpiStore::LogItem>& items, QString* error);
    // Takes the identifiers off the reports.
    void finish();

    ShpiStore& store() const { return m_store; }

private:
    ShpiStore& m_store;
    ShpiSettings m_settings;
    QList<ShpiMarks::Place> m_places;
    QHash<int, QString> m_assigned;
};
