#pragma once

class QCoreApplication;

// What every run of the windowed program sets on its application object before the first
// window: its name, and Qt's own Russian texts for the standard buttons and dialogs (the
// interface is Russian whatever the desktop's language).
namespace ApplicationSetup {

void apply(QCoreApplication& app);

// The program speaks only Russian: dates and numbers it writes follow Russian rules whatever
// the machine's locale. Every mode calls it first, the batch modes included.
void useRussianLocale();

} // namespace ApplicationSetup
