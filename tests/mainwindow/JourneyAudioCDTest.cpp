// A user imports an audio CD: the audio-CD button of the control bar opens the import wizard,
// which is clicked through to file mode for every track; the save dialog gets a folder and the
// tracks arrive there as WAV files holding what the disc holds.
#include "mainwindow/EditorJourney.h"

#include "cdtools/ArvImportCDROMForm.h"
#include "cdtools/ArvImportCDROMFormPages.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Next, once the wizard offers it, expecting Page after it.
void WizardNext(TImportCDROMForm& aForm, int aPage)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.ui.BtnNext->isEnabled(); }, PatienceMs));
    Click(*aForm.ui.BtnNext);
    ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.ui.PageControl->currentIndex() == aPage; }, PatienceMs)) << aPage;
}

// A disc of the simulated drive: sox-made sound with tracks starting at Starts.
struct TJourneyDisc {
    std::vector<int32_t> Starts;
    int32_t LeadOut = 0;
    std::vector<uint8_t> Image;

    TJourneyDisc(std::vector<int32_t> aStarts, int32_t aLeadOut)
        : Starts(std::move(aStarts)), LeadOut(aLeadOut), Image(SoxDiscImage(aLeadOut))
    {
    }
    void PutInto(TSimulatedCDDrive& aDrive) const
    {
        std::vector<TSimulatedCDDrive::TTrack> tracks;
        for (const int32_t s : Starts)
            tracks.push_back({s});
        aDrive.SetDisc(Image, tracks);
    }
};

class AudioCDJourney : public EditorJourney {
protected:
    void SetUp() override
    {
        EditorJourney::SetUp();
        // The window as wide as the screen: the CD buttons take the control bar's spare room.
        cfg.Position = {0, 0, 799, 599};
        Save();
    }
    // The audio-CD button; in the wizard the drive of list row DriveRow clicked unless it is
    // chosen already, then Next through to file mode for every track of its disc of Tracks
    // tracks, and OK; the save dialog after it answered with a file in Folder.
    static void ImportEveryTrackIntoFiles(TMainForm& aForm, int aDriveRow, int aTracks, const std::string& aFolder)
    {
        Start(aForm);
        auto* button = aForm.findChild<TVclxToolBarButton*>("BtnAudioCD");
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(Visible(*button).isEmpty()) << "the button shows";
        std::filesystem::create_directories(aFolder);
        auto wizardDone = std::make_shared<bool>(false);
        AnswerModalWhen(
            [](QWidget* aWindow) { return qobject_cast<TImportCDROMForm*>(aWindow) != nullptr; },
            [wizardDone, aDriveRow, aTracks](QWidget* aWindow) {
                auto& wizard = *qobject_cast<TImportCDROMForm*>(aWindow);
                QListWidget& drives = *wizard.ui.lvDrives;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return wizard.ui.PageControl->currentIndex() == pgSelectDrive && drives.count() > aDriveRow;
                    },
                    PatienceMs));
                if (drives.currentRow() != aDriveRow)
                    Click(*drives.viewport(), drives.visualItemRect(drives.item(aDriveRow)).center());
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return drives.currentRow() == aDriveRow && wizard.TrackCount() == aTracks; }, PatienceMs))
                    << "the disc of drive row " << aDriveRow << " is read";
                WizardNext(wizard, pgServer);
                WizardNext(wizard, pgTrackFormat);
                WizardNext(wizard, pgSelectMode);
                Click(*wizard.ui.rbSelectAllTracks);
                WizardNext(wizard, pgSelectTrack);
                WizardNext(wizard, pgOptions);
                Click(*wizard.ui.rbFileMode, QPoint(8, wizard.ui.rbFileMode->height() / 2));
                ASSERT_TRUE(wizard.ui.rbFileMode->isChecked());
                Click(*wizard.ui.BtnNext);   // "OK" on the last page
                *wizardDone = true;
            });
        // The save dialog comes after the wizard: answered once it is up.
        auto saveOffered = std::make_shared<bool>(false);
        AnswerModalWhen([](QWidget* aWindow) { return aWindow->objectName() == "WavSaveDialog"; },
                        [saveOffered, aFolder](QWidget* aWindow) {
                            *saveOffered = true;
                            ChooseFileInDialog(qobject_cast<QFileDialog*>(aWindow),
                                               QString::fromStdString(aFolder + "/disc.wav"));
                        });
        Click(*button);
        ASSERT_TRUE(*wizardDone);
        EXPECT_TRUE(*saveOffered);
    }
    // Every track file in Folder holds what the disc holds there, as sox cuts it from the image.
    void ExpectTheTracksOf(const TJourneyDisc& aDisc, const std::string& aFolder) const
    {
        std::ofstream(dir.File("disc.raw"), std::ios::binary)
            .write(reinterpret_cast<const char*>(aDisc.Image.data()), std::streamsize(aDisc.Image.size()));
        Sox({"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed-integer", "-b", "16", "-L", dir.File("disc.raw"),
             dir.File("disc.wav")});
        for (size_t i = 0; i < aDisc.Starts.size(); ++i) {
            const std::string file = aFolder + "/Track0" + std::to_string(i + 1) + ".wav";
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            const int64_t end = i + 1 < aDisc.Starts.size() ? aDisc.Starts[i + 1] : aDisc.LeadOut;
            const std::string cut = dir.File("cut" + std::to_string(i) + ".wav");
            Sox({dir.File("disc.wav"), cut, "trim", At(int64_t(aDisc.Starts[i]) * 588), At(end * 588)});
            EXPECT_EQ(FirstDifference(SoxSamples(file), SoxSamples(cut), 0.5f / 32768), -1) << file;
        }
        EXPECT_FALSE(std::filesystem::exists(aFolder + "/Track0" + std::to_string(aDisc.Starts.size() + 1) + ".wav"));
    }
};

}   // namespace

TEST_F(AudioCDJourney, TheAudioCDButtonImportsEveryTrackIntoFilesThroughTheWizard)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TJourneyDisc disc({0, 160, 300}, 420);
    ASSERT_FALSE(disc.Image.empty());
    TSimulatedCDMachine machine;
    disc.PutInto(machine.Add({}));

    TMainForm form;
    const std::string folder = dir.File("rips");
    ASSERT_NO_FATAL_FAILURE(ImportEveryTrackIntoFiles(form, 0, 3, folder));
    ExpectTheTracksOf(disc, folder);
}

// Two drives of one model, named alike in the list but for their number: the disc imported is
// the one in the drive the user clicked.
TEST_F(AudioCDJourney, OfTwoDrivesOfOneModelTheSecondsDiscIsImported)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TJourneyDisc first({0, 160, 300}, 420);
    const TJourneyDisc second({0, 130}, 250);
    ASSERT_FALSE(first.Image.empty());
    ASSERT_FALSE(second.Image.empty());
    TSimulatedCDMachine machine;
    first.PutInto(machine.Add({"sr0", "sg0", "0:0:0:0"}));
    second.PutInto(machine.Add({"sr1", "sg1", "0:0:1:0"}));

    TMainForm form;
    const std::string folder = dir.File("rips");
    ASSERT_NO_FATAL_FAILURE(ImportEveryTrackIntoFiles(form, 1, 2, folder));
    ExpectTheTracksOf(second, folder);
}
