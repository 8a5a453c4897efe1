/*
 * Compares the machine's memory with the temporary file settings and, where they do not match,
 * asks the user whether to change them. TempFileAdviceFor decides from plain numbers;
 * CheckTempFileAdvice gathers them, asks and stores the answer. If the memory can't be read, no
 * question is asked and the start goes on.
 */
#include "mainwindow/TempFileAdvice.h"

#include "controls/CheckBoxMessageBox.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/MemoryStatus.h"

#include <QWidget>

namespace {

constexpr int AdvisedTempFileLimit = 1024;

}   // namespace

TTempFileAdvice TempFileAdviceFor(uint64_t aTotalPhysMB, int aTempFiles, int aTempFileLimit)
{
    // With 1500 MB, a TempFiles of 2 gives SwitchOn and a 1 gives None.
    if (aTotalPhysMB < 2000)
        return aTempFiles > 1 ? TTempFileAdvice::SwitchOn : TTempFileAdvice::None;
    // With 8000 MB, a TempFiles of 1 gives SwitchOff whatever the limit is; 2 gives it with a
    // limit of 512 but not with 1024.
    return aTempFiles == 1 || aTempFileLimit < AdvisedTempFileLimit ? TTempFileAdvice::SwitchOff
                                                                    : TTempFileAdvice::None;
}

bool CheckTempFileAdvice(QWidget* aOwner, TCfg& aCfg, const TTxtRscAdapter& aTexts)
{
    if (ReadIntFromFile(ConfigFileName(), "MainForm", "SkipCheckTempFile", 0) != 0)
        return true;
    TMemoryStatusEx memory;
    if (!GetMemoryStatusEx(memory))
        return true;
    const uint64_t ramMB = memory.TotalPhys / 1048576;
    const TTempFileAdvice advice = TempFileAdviceFor(ramMB, aCfg.TempFiles, aCfg.TempFileLimit);
    if (advice == TTempFileAdvice::None)
        return true;
    const bool switchOn = advice == TTempFileAdvice::SwitchOn;
    TCheckBoxMessage message;
    message.Caption = aOwner ? aOwner->windowTitle() : QString();
    message.Text = aTexts.Text("ThisComputerHasRAM").replace("{ram}", QString::number(ramMB)) + "\n\n" +
                   aTexts.Text(switchOn ? "RecommendSwitchOnTempFile" : "RecommendSwitchOffTempFile") + "\n\n" +
                   aTexts.Text(switchOn ? "AskSwitchOnTempFile" : "AskSwitchOffTempFile");
    message.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    message.CheckBoxText = aTexts.Text("DontShowThisMsgAgain");
    bool dontShowAgain = false;
    const QMessageBox::StandardButton answer = CheckBoxMessageBox(aOwner, message, dontShowAgain);
    // Cancel leaves before the tick is stored, so the question returns at the next start.
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        if (switchOn) {
            aCfg.TempFiles = 1;
        } else {
            aCfg.TempFiles = 2;
            // A stored limit of 1024 or more is kept.
            if (!TempFileLimitExists() || aCfg.TempFileLimit < AdvisedTempFileLimit)
                aCfg.TempFileLimit = DefaultTempFileLimit();
        }
        SaveConfigReported(aOwner, aCfg);
    }
    // The tick counts after Yes and No alike.
    if (dontShowAgain)
        WriteIntToFile(ConfigFileName(), "MainForm", "SkipCheckTempFile", 1);
    return true;
}
