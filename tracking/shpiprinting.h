#pragma once

#include "tracking/shpimarks.h"
#include "tracking/shpistore.h"

#include <QDate>
#include <QHash>
#include <QList>

// Identifiers in a print run: when the user asked for them, every registered or valuable
// envelope takes the next free identifier before anything prints; the envelopes and the
// postal forms of that run show it until the run finishes, and the log keeps it beside each
// row. Identifiers of a run that is cancelled after they were issued stay spent and are
// never issued again (some envelopes may already carry them).
//
// When the identifier file cannot be used (damaged, or not ours) the option and its setting
// still work, but every request for identifiers is refused with the reason: an envelope that
// should carry one is never printed without it.
class ShpiPrinting
{
public:
    ShpiPrinting(ShpiStore& store, const QString& baseFolder);
    // The store could not be opened; `problem` says which file and why, in Russian.
    ShpiPrinting(const QString& problem, const QString& baseFolder);

    bool available() const { return m_store != nullptr; }
    // What the user is told at start when the store is unusable; empty when it is usable.
    QString startWarning() const;

    // The reports that show the identifiers (envelopes, register, notification blank).
    void addPlace(const ShpiMarks::Place& place) { m_places.append(place); }

    // "Печатать ШПИ": remembered in the settings file; off until the user ticks it.
    bool enabled() const;
    void setEnabled(bool on);

    // Issues one identifier per recipient key and shows them on every place. False with
    // *error in Russian when they cannot be issued (too few left, the file failed or cannot
    // be used); nothing is issued then.
    bool assign(const QList<int>& kodKlient, const QDate& day, QString* error);
    QString identifierOf(int kodKlient) const { return m_assigned.value(kodKlient); }
    // A warning in Russian when the stock has fallen below the configured level; else empty.
    QString lowStockWarning();
    // Takes the identifiers off the reports.
    void finish();

private:
    ShpiStore* m_store = nullptr;
    QString m_problem;
    ShpiSettings m_settings;
    QList<ShpiMarks::Place> m_places;
    QHash<int, QString> m_assigned;
};
