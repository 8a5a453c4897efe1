#pragma once
// The file-type lists of the open and save dialogs: the built-in formats, then every codec
// plug-in that is switched on and can read (open) or write (save) its extension. The main
// window and the track processor list the same.

#include <QString>
#include <QStringList>

class TArvPluginManager;

// The first entry, headed by SupportedText, lists every readable extension at once.
QStringList OpenDialogFilters(const QString& aSupportedText, const TArvPluginManager& aPlugins);
// Gives each listed plug-in its entry number (SaveFilterIndex): 8 for the first, after the seven
// built-in entries.
QStringList SaveDialogFilters(TArvPluginManager& aPlugins);
