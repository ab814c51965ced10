/*
 * Keeps every information, confirmation and error box in one list, in the order shown, and answers
 * confirmations from a queue taken front first. Tests call clear before the step they check, then
 * read shown or texts for one kind. The constructor and destructor set and reset the shared
 * Prompter instance.
 */
#pragma once

#include "platform/prompter.h"

#include <QList>
#include <QStringList>

// Answers message boxes in tests: confirmations take the queued answers (then the
// default), every box shown is recorded. Installs itself for its lifetime.
class ScriptedPrompter : public Prompter
{
public:
    enum class Kind
    {
        Information,
        Confirm,
        Error
    };
    struct Shown
    {
        Kind kind;
        QString text;
    };

    ScriptedPrompter() { Prompter::setInstance(this); }
    ~ScriptedPrompter() override { Prompter::setInstance(nullptr); }

    void queueAnswers(std::initializer_list<bool> answers) { m_answers.append(answers); }
    void setDefaultAnswer(bool yes) { m_default = yes; }

    void information(QWidget*, const QString& text) override
    {
        m_shown.append({Kind::Information, text});
    }
    bool confirm(QWidget*, const QString& text) override
    {
        m_shown.append({Kind::Confirm, text});
        // Queued answers go first, in order. After queueAnswers({true}), the first confirm returns
        // true and later ones return m_default, which is false unless setDefaultAnswer changed it.
        return m_answers.isEmpty() ? m_default : m_answers.takeFirst();
    }
    void error(QWidget*, const QString& text) override { m_shown.append({Kind::Error, text}); }

    const QList<Shown>& shown() const { return m_shown; }
    // Keeps the order in which the boxes were shown, so first() is the earliest box of that kind.
    QStringList texts(Kind kind) const
    {
        QStringList result;
        for (const Shown& s : m_shown) {
            if (s.kind == kind)
                result << s.text;
        }
        return result;
    }
    void clear() { m_shown.clear(); }

private:
    QList<bool> m_answers;
    bool m_default = false;
    QList<Shown> m_shown;
};
