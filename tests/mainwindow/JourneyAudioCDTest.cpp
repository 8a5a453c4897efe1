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

const std::vector<int32_t> JourneyCdStarts{0, 160, 300};
constexpr int32_t JourneyCdLeadOut = 420;

// Next, once the wizard offers it, expecting Page after it.
void WizardNext(TImportCDROMForm& aForm, int aPage)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.BtnNext->isEnabled(); }, PatienceMs));
    Click(*aForm.BtnNext);
    ASSERT_TRUE(QTest::qWaitFor([&] { return aForm.PageControl->currentIndex() == aPage; }, PatienceMs)) << aPage;
}

}   // namespace

TEST_F(EditorJourney, TheAudioCDButtonImportsEveryTrackIntoFilesThroughTheWizard)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::vector<uint8_t> image = SoxDiscImage(JourneyCdLeadOut);
    ASSERT_FALSE(image.empty());
    TSimulatedCDMachine machine;
    std::vector<TSimulatedCDDrive::TTrack> tracks;
    for (const int32_t s : JourneyCdStarts)
        tracks.push_back({s});
    machine.Add({}).SetDisc(image, tracks);
    // The window as wide as the screen: the CD buttons take the control bar's spare room.
    cfg.Position = {0, 0, 799, 599};
    Save();

    TMainForm form;
    Start(form);
    auto* button = form.findChild<TVclxToolBarButton*>("BtnAudioCD");
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(Visible(*button).isEmpty()) << "the button shows";

    const std::string folder = dir.File("rips");
    std::filesystem::create_directories(folder);
    auto wizardDone = std::make_shared<bool>(false);
    AnswerModalWhen([](QWidget* aWindow) { return qobject_cast<TImportCDROMForm*>(aWindow) != nullptr; },
                    [wizardDone](QWidget* aWindow) {
                        auto& wizard = *qobject_cast<TImportCDROMForm*>(aWindow);
                        ASSERT_TRUE(QTest::qWaitFor(
                            [&] { return wizard.PageControl->currentIndex() == pgSelectDrive && wizard.TrackCount() == 3; },
                            PatienceMs));
                        WizardNext(wizard, pgServer);
                        WizardNext(wizard, pgTrackFormat);
                        WizardNext(wizard, pgSelectMode);
                        Click(*wizard.rbSelectAllTracks);
                        WizardNext(wizard, pgSelectTrack);
                        WizardNext(wizard, pgOptions);
                        Click(*wizard.rbFileMode, QPoint(8, wizard.rbFileMode->height() / 2));
                        ASSERT_TRUE(wizard.rbFileMode->isChecked());
                        Click(*wizard.BtnNext);   // "OK" on the last page
                        *wizardDone = true;
                    });
    // The save dialog comes after the wizard: answered once it is up.
    auto saveOffered = std::make_shared<bool>(false);
    AnswerModalWhen([](QWidget* aWindow) { return aWindow->objectName() == "WavSaveDialog"; },
                    [saveOffered, folder](QWidget* aWindow) {
                        *saveOffered = true;
                        ChooseFileInDialog(qobject_cast<QFileDialog*>(aWindow), QString::fromStdString(folder + "/disc.wav"));
                    });
    Click(*button);
    ASSERT_TRUE(*wizardDone);
    EXPECT_TRUE(*saveOffered);

    std::ofstream(dir.File("disc.raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    Sox({"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed-integer", "-b", "16", "-L", dir.File("disc.raw"),
         dir.File("disc.wav")});
    for (size_t i = 0; i < JourneyCdStarts.size(); ++i) {
        const std::string file = folder + "/Track0" + std::to_string(i + 1) + ".wav";
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const int64_t end = i + 1 < JourneyCdStarts.size() ? JourneyCdStarts[i + 1] : JourneyCdLeadOut;
        const std::string cut = dir.File("cut" + std::to_string(i) + ".wav");
        Sox({dir.File("disc.wav"), cut, "trim", At(int64_t(JourneyCdStarts[i]) * 588), At(end * 588)});
        EXPECT_EQ(FirstDifference(SoxSamples(file), SoxSamples(cut), 0.5f / 32768), -1) << file;
    }
}
