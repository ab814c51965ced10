/*
 * Routes the program's message boxes through one replaceable Prompter. instance() returns the
 * installed prompter, or a function-local MessageBoxPrompter when none is installed. Each
 * MessageBoxPrompter call builds its box with makeBox and runs it modally with exec().
 */
#include "platform/prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Prompter* g_prompter = nullptr;
}

Prompter& Prompter::instance()
{
    // Built on first use and kept for the life of the process. setInstance only stores the pointer
    // and never deletes anything, so an installed prompter must outlive every call made through
    // it.
    static MessageBoxPrompter messageBoxes;
    return g_prompter ? *g_prompter : messageBoxes;
}

void Prompter::setInstance(Prompter* prompter)
{
    g_prompter = prompter;
}

std::unique_ptr<QMessageBox> MessageBoxPrompter::makeBox(Box kind, QWidget* parent,
                                                         const QString& text)
{
    switch (kind) {
    case Box::Plain:
        // A plain message, as the program's notices have always been: no icon, only OK.
        return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QApplication::applicationName(),
                                             text, QMessageBox::Ok, parent);
    case Box::Question: {
        auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Внимание"),
                                                 text, QMessageBox::Yes | QMessageBox::No, parent);
        // No is the default button, so pressing Enter does not confirm.
        box->setDefaultButton(QMessageBox::No);
        return box;
    }
    // Error leaves the switch, so the Critical box below is built both for Error and for any value
    // outside the enum.
    case Box::Error:
        break;
    }
    return std::make_unique<QMessageBox>(QMessageBox::Critical, QApplication::applicationName(),
                                         text, QMessageBox::Ok, parent);
}

void MessageBoxPrompter::information(QWidget* parent, const QString& text)
{
    makeBox(Box::Plain, parent, text)->exec();
}

bool MessageBoxPrompter::confirm(QWidget* parent, const QString& text)
{
    // Any result other than Yes counts as a refusal.
    return makeBox(Box::Question, parent, text)->exec() == QMessageBox::Yes;
}

void MessageBoxPrompter::error(QWidget* parent, const QString& text)
{
    makeBox(Box::Error, parent, text)->exec();
}
