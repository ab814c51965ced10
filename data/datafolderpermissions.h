#pragma once

#include <QString>

// The data folder holds the office's addresses and the mail login and password: it and
// everything in it are for the user alone (group and others lose every right; the tables,
// created 0600 in a 0700 folder, end as that). Contents never change; links are left alone,
// so nothing outside the folder is touched.
namespace DataFolderPermissions {

// Tightens the folder and everything below it; false if some mode could not be set.
bool tighten(const QString& folder);

} // namespace DataFolderPermissions
