#pragma once
// The advice at start-up on keeping the samples of open documents in temporary files: machines
// with little memory should, machines with plenty need not.

#include <cstdint>

class QWidget;
class TTxtRscAdapter;
struct TCfg;

enum class TTempFileAdvice { None, SwitchOn, SwitchOff };

// Below 2000 MB of memory files are advised unless always used; from 2000 MB on, the automatic
// choice with a limit of at least 1024 MB is.
TTempFileAdvice TempFileAdviceFor(uint64_t aTotalPhysMB, int aTempFiles, int aTempFileLimit);

// Asks when advice is due and the user has not ticked it away ([MainForm] SkipCheckTempFile);
// Yes changes and saves the settings. False when the user cancelled: the program is to end.
bool CheckTempFileAdvice(QWidget* aOwner, TCfg& aCfg, const TTxtRscAdapter& aTexts);
