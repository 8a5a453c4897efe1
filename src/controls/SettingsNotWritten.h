#pragma once
// A settings file that cannot be written is said, never passed over: the user would otherwise
// find the changes gone at the next start.

#include <QString>

#include <string>

class QWidget;
struct TCfg;

// The message names the file and, when a settings write of this thread failed last, its reason.
void ShowSettingsNotWritten(QWidget* aOwner, const QString& aCaption, const std::string& aFileName);
// SaveConfig, with that box when it fails.
bool SaveConfigReported(QWidget* aOwner, const TCfg& aCfg);
