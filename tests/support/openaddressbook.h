#pragma once

#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/testinstall.h"

// A fresh installation with the data module opened over it, for tests of the tables.
struct OpenAddressBook
{
    TestInstall install;
    TDM dm;

    // False when the folder could not be made (install.error() says why) or the recipients
    // did not open.
    bool open()
    {
        if (!install.isValid())
            return false;
        dm.DataModuleCreate(install.baseFolder());
        return dm.Klient()->isOpen();
    }
};
