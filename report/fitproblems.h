#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Whose texts do not fit their boxes on a printout, and which.
struct FitProblem
{
    bool sender = false; // the sender's own texts (the same on every page)
    QVariant key;        // the recipient's record key; null for the sender
    QString name;
    QString index;
    QStringList texts; // what is wrong, in Russian: "не помещается имя", ...
};

// Gathers the problems found while a printout is laid out: one entry per recipient and one
// for the sender, in the order they are first met, each naming every text once.
class FitProblems
{
public:
    void add(bool sender, const QVariant& key, const QString& name, const QString& index,
             const QString& text);

    bool isEmpty() const { return m_list.isEmpty(); }
    qsizetype size() const { return m_list.size(); }
    const QList<FitProblem>& list() const { return m_list; }

    // "Получатель «Иванову И. И.» (101000): не помещается адрес"
    static QString describe(const FitProblem& problem);

private:
    QList<FitProblem> m_list;
};
