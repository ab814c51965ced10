/*
 * Gathers fit problems per person: add folds each text into the entry of the same sender or
 * recipient, and describe renders one entry as a single Russian line.
 */
#include "report/fitproblems.h"

void FitProblems::add(bool sender, const QVariant& key, const QString& name, const QString& index,
                      const QString& text)
{
    for (FitProblem& problem : m_list) {
        // Every sender call shares one entry whatever key it passes, while recipients match by
        // key; the name and index of the first call stay.
        if (problem.sender == sender && (sender || problem.key == key)) {
            if (!problem.texts.contains(text))
                problem.texts.append(text);
            return;
        }
    }
    // No key is kept for the sender.
    m_list.append({sender, sender ? QVariant() : key, name.trimmed(), index.trimmed(), {text}});
}

QString FitProblems::describe(const FitProblem& problem)
{
    QString who = problem.sender ? QStringLiteral("Отправитель «%1»").arg(problem.name)
                                 : QStringLiteral("Получатель «%1»").arg(problem.name);
    if (!problem.index.isEmpty())
        who += QStringLiteral(" (%1)").arg(problem.index);
    return who + QStringLiteral(": ") + problem.texts.join(QStringLiteral("; "));
}
