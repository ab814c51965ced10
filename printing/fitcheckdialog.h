#pragma once

#include <QDialog>

#include <functional>

class FitProblems;

// Asked before a printout whose texts do not fit their boxes: the list of whose texts, and
// the choice to go back, print as is, or print those texts smaller.
class FitCheckDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Decision
    {
        GoBack,
        PrintAsIs,
        PrintSmaller
    };
    // Shows the problems and returns the user's choice (tests put their own in its place).
    using Chooser = std::function<Decision(const FitProblems& problems, const QString& printout,
                                           QWidget* parent)>;

    // printout names what is printed, in the genitive after "на": "конвертах C6".
    FitCheckDialog(const FitProblems& problems, const QString& printout, QWidget* parent = nullptr);

    Decision decision() const { return m_decision; }

    static Decision ask(const FitProblems& problems, const QString& printout, QWidget* parent);

private:
    Decision m_decision = Decision::GoBack;
};
