/*
 * Checks the built-in texts of the WAV save and open dialogs: lookup by key and by index, the
 * choice of language and the answer to a failed lookup.
 */
#include "filedialogs/WavDialogTexts.h"

#include <gtest/gtest.h>

TEST(WavDialogTexts, KeysMatchInAnyCaseAndMissingOnesSayTheirName)
{
    TWavSaveDialogTxtRsc save(0);
    EXPECT_EQ(save.GetCount(), 36);
    EXPECT_EQ(save.GetText("errmsgacmformat").substr(0, 5), "Bitte");
    EXPECT_EQ(save.GetText("Nothing"), "?(Nothing)");
    EXPECT_EQ(save.GetName(0), "#Driver");
    EXPECT_EQ(save.GetTextByIndex(6), "Kanäle");
    // Valid indexes run from 0 to 35; outside them the result is empty.
    EXPECT_EQ(save.GetName(36), "");
    EXPECT_EQ(save.GetTextByIndex(-1), "");
    save.SetLanguage(5);
    EXPECT_EQ(save.Language(), 1) << "every language but German reads English";
    EXPECT_EQ(save.GetText("Channels"), "Channels");

    const TWavOpenDialogTxtRsc open(1);
    EXPECT_EQ(open.GetCount(), 16);
    EXPECT_EQ(open.GetText("HINTBTNSTOP"), "Stop");
    EXPECT_EQ(open.GetVersion(), "1.0");
}
