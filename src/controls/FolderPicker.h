#pragma once
#include <QString>

// The folder-selection dialog of the settings dialog: rooted at `rootFolder` ("/" when
// empty), folders only, owned by the active window. The chosen folder ends in "/"; empty when
// the user cancels or the root does not exist. The process's current folder is the same
// afterwards as before.
QString BrowseForFolder(const QString& aTitle, const QString& aRootFolder);
