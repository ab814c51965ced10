#pragma once

#include "platform/prompter.h"

#include <QString>
#include <exception>

class QWidget;

// Runs a command; a failure it raises stops it and is shown in the standard error box,
// and the program goes on. Returns false when the command failed.
template <typename Command> bool runGuarded(QWidget* parent, Command&& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Prompter::instance().error(parent, QString::fromUtf8(e.what()));
    }
    return false;
}
