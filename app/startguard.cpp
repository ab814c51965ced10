#include "app/startguard.h"

#include "data/datafolderlock.h"
#include "platform/prompter.h"

bool lockDataFolderOrRefuse(DataFolderLock& lock, QWidget* parent)
{
    if (lock.acquire() != DataFolderLock::Result::HeldByAnother)
        return true;
    Prompter::instance().error(parent, lock.refusal());
    return false;
}
