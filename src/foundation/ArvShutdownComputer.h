#pragma once
// Switching the computer off after an unattended job (a recording with automatic shut-down, a
// batch run). The caller sets ComputerShuttingDown first, so that every close query of the
// program passes without a question when the system closes it, then calls PowerOffComputer.
#include "platform/TaskProgress.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProcess;

// Set just before the computer is switched off; false at start. Read on any thread.
inline std::atomic<bool> ComputerShuttingDown{false};

// The command of [Default] ShutdownCommand in the settings file, "systemctl poweroff" when it is
// not there: a program and its arguments, split as a command line is, never given to a shell.
// It is started detached from the program, and the call returns at once. Nothing is reported:
// when the system refuses, or the command is empty or cannot run, the program simply goes on.
void PowerOffComputer();
// That command as the program and its arguments; empty when the setting is empty. For a caller
// that waits for the command and tells the user when it fails.
std::vector<std::string> PowerOffCommand();
// Starts that command and watches it: Finished comes once, on the starting thread's event loop,
// with Done when the command ended with status 0, else Failed with the reason (it cannot start or
// it failed); with no command set it comes at once, Failed, and there is no process. The
// owner disconnects the process before it ends with it.
std::unique_ptr<QProcess> RunPowerOffCommand(const std::function<void(const TTaskResult& aResult)>& aFinished);
