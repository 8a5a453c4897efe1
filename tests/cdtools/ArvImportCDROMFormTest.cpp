// The CD import wizard on the simulated drive and the loopback CDDB server, clicked through its
// own controls; its boxes are answered through their buttons.
#include "cdtools/ArvImportCDROMForm.h"

#include "cdtools/ArvCDROMDBEditor.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"
#include "support/StreamTestServer.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// This constant and the next exist for the sake of their initialisers, which do the registering
// before main runs a test. The factory builds a new form on each call and hands over its
// ownership.
const bool importCdForm =
    RegisterTxrWindow("TImportCDROMForm", [] { return std::make_unique<TImportCDROMForm>(nullptr); });
// The texts that the tests below look up through IcwText are among these keys.
const bool importCdKeys = RegisterTxrKeys("arvimportcdromform.txr", {"Ok",
                                                                     "Next",
                                                                     "Initializing",
                                                                     "PleaseWait",
                                                                     "of",
                                                                     "ErrAspiDLLUseNative",
                                                                     "ErrAspiNativeNT",
                                                                     "ErrTextNoDrivesFound",
                                                                     "ErrTextProblem",
                                                                     "ErrTextNoASPICDROM",
                                                                     "ErrTextNoASPIDLL1",
                                                                     "ErrTextNoASPIDLL2",
                                                                     "ErrTextNoASPIDLL3",
                                                                     "ErrTextNoASPICDROMNERO",
                                                                     "ErrTextNoASPICDROMNERO1",
                                                                     "ErrTextNoASPICDROMNERO2",
                                                                     "ErrTextNoASPICDROMNERO3",
                                                                     "ErrTextNoASPICDROMNERO4",
                                                                     "ErrTextNoASPICDROMNERO5",
                                                                     "ErrTextNoASPICDROMNERO6",
                                                                     "ScanningCDROM",
                                                                     "ErrNoTracksFound",
                                                                     "ErrDiscChanged",
                                                                     "CDTitle",
                                                                     "Length",
                                                                     "Tracks",
                                                                     "Ident",
                                                                     "ExtdInfo",
                                                                     "Genre",
                                                                     "NotFoundInLocalCDDB",
                                                                     "ErrFreeDBQuery",
                                                                     "ErrFreeDBRead",
                                                                     "CDIdentExists",
                                                                     "CDIdentExistsQueryOverwrite",
                                                                     "OneTrackInfo",
                                                                     "SelectTracksInfo",
                                                                     "SelectAllTracksInfo",
                                                                     "EditModeInfo",
                                                                     "TrackProcessorModeInfo",
                                                                     "FileModeInfo"});

// Expected texts are looked up in the application's language instead of being spelled out, so the
// checks do not depend on one translation. The object is kept between calls, but language and file
// name are set on each one.
QString IcwText(const char* aKey)
{
    static TTxtRsc texts;
    texts.SetLanguage(GetAppLanguage());
    texts.SetFileName(GetProgramFolder() + "arvimportcdromform.txr");
    return TxtRscToQString(texts.GetText(aKey));
}

// The disc of these tests: three tracks of silence, the last one data unless told otherwise.
constexpr int32_t IcwLeadOut = 900;

// Works out the id apart from the form. The tracks start at sectors 0, 300 and 600 and the id
// counts the 150 sectors before the first, hence 150, 450, 750 and a lead-out of 1050. At 75
// sectors a second these are seconds 2, 6, 10 and 14; the CDDB rule then gives digit sum 9, length
// 12 and 3 tracks, that is 09000c03.
uint32_t IcwDiscId()
{
    const std::vector<int> offsets{150, 450, 750};
    return CddbDiscId(3, offsets, IcwLeadOut + 150);
}

// Every test gets its own machine, drive and folder, so neither a disc nor a cddb.ini carries
// over. A test puts in the disc and writes the file first, then calls Open, because the form reads
// both while it starts.
class IcwWizard : public testing::Test {
protected:
    // The third track is audio by default and data when true is passed.
    void Insert(bool aDataTrack = false)
    {
        // An audio sector has 2352 bytes, so the disc is 900 times that in zeros.
        drive->SetDisc(std::vector<uint8_t>(size_t(IcwLeadOut) * 2352), {{0}, {300}, {600, aDataTrack}});
    }

    // The wizard, once it shows the drive with the disc read (or with none).
    void Open(int aTracks = 3)
    {
        // The form gets the test's own file, which lets a test prepare entries beforehand and look
        // at what was stored afterwards.
        form = std::make_unique<TImportCDROMForm>(nullptr, file);
        form->show();
        // The drive is read after show has returned, so all three signs are awaited together: the
        // page, a usable Next and the count. A count of -1 stands for no disc. A failed ASSERT
        // leaves this method, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return form->ui.PageControl->currentIndex() == pgSelectDrive && form->ui.BtnNext->isEnabled() &&
                       form->TrackCount() == aTracks;
            },
            PatienceMs));
    }

    void Click(QAbstractButton* aButton)
    {
        // A simulated click on a hidden or disabled button would simply do nothing; checked here,
        // it fails at once and names the button.
        ASSERT_TRUE(aButton->isVisible() && aButton->isEnabled()) << aButton->objectName().toStdString();
        // A radio button or check box answers on its mark and text, at the left of its width.
        const bool marked = aButton->isCheckable() && !qobject_cast<QPushButton*>(aButton);
        // A null point means the middle of the widget. That suits push buttons, but for a wide
        // radio button or check box the middle may lie right of its text, where a click has no
        // effect.
        QTest::mouseClick(aButton, Qt::LeftButton, {}, marked ? QPoint(8, aButton->height() / 2) : QPoint());
    }

    // The old text is selected and deleted with keys as well, so the edit sees the same events as
    // from a user.
    void Type(QLineEdit* aEdit, const QString& aText)
    {
        QTest::keyClick(aEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(aEdit, Qt::Key_Delete);
        QTest::keyClicks(aEdit, aText);
    }

    // Waits first, as a running request keeps the button disabled. The page is compared straight
    // after the click: the form has to turn the page within the click, even where a read goes on
    // behind it.
    void Next(int aPage)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.BtnNext->isEnabled(); }, PatienceMs));
        Click(form->ui.BtnNext);
        EXPECT_EQ(form->ui.PageControl->currentIndex(), aPage);
    }

    // Does not wait: Click fails if the button is disabled at this moment.
    void Prev(int aPage)
    {
        Click(form->ui.BtnPrev);
        EXPECT_EQ(form->ui.PageControl->currentIndex(), aPage);
    }

    TSimulatedCDMachine machine;
    // Points into the machine, which keeps the drive; machine therefore has to be declared before
    // it.
    TSimulatedCDDrive* drive = &machine.Add({});
    TTempDir dir;
    const std::string file = dir.File("cddb.ini");
    // Declared last and so destroyed first, while the simulated drive and the folder with its file
    // still exist.
    std::unique_ptr<TImportCDROMForm> form;
};

// Goes through the whole wizard once: query, read, store, name, choose, accept. The server's id,
// 12345678, differs from the disc's own on purpose, to show which of the two the entry is stored
// under.
TEST_F(IcwWizard, ReadMatchFoundWithoutTheDiscIdNamesTheDiscInTheDrive)
{
    Insert();
    Open();
    EXPECT_TRUE(form->ui.lblDriveInfo->text().contains(IcwText("NotFoundInLocalCDDB")));
    Next(pgServer);
    TStreamTestServer query({"200 rock 12345678 Band / Album\r\n"});
    Type(form->ui.edServer, query.Url());
    // With the disc id ignored the query carries 00000001 in its place, while track count and
    // offsets remain those of the disc.
    Click(form->ui.cbIgnoreDiscID);
    Click(form->ui.BtnQuery);
    // The query button comes back when the request has ended, which makes it the sign to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.BtnQuery->isEnabled(); }, PatienceMs));
    ASSERT_EQ(query.Requests().size(), 1);
    EXPECT_TRUE(query.Requests()[0].contains("cmd=cddb+query+00000001+3+150+450+750+"))
        << query.Requests()[0].toStdString();
    ASSERT_EQ(form->ui.lbMatches->count(), 1);
    EXPECT_EQ(form->ui.lbMatches->currentItem()->text(), "rock 12345678 Band / Album");

    // A second server gives the answer to the read. Its address is typed in after the query, so
    // the read must use what the field holds at that time.
    TStreamTestServer read({"210 rock 12345678 entry\r\nDTITLE=Band / Album\r\nTTITLE0=First\r\n"
                            "TTITLE1=Second (Guest)\r\nTTITLE2=Third\r\nEXTD=YEAR: 1999 ID3G: 17\r\n.\r\n"});
    Type(form->ui.edServer, read.Url());
    // With a match selected, Next starts the read and shows the results page at once; the next
    // wait is for the read to finish.
    Next(pgResults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.BtnNext->isEnabled(); }, PatienceMs));
    EXPECT_EQ(form->ui.pnlDiscTitle->text(), "Band / Album");
    // The listing counts from 0 like the TTITLE keys, so the second track stands under 1.
    EXPECT_TRUE(form->ui.memoResult->toPlainText().contains("1 Second (Guest)"));
    EXPECT_TRUE(read.Requests().at(0).contains("cmd=cddb+read+rock+12345678"));
    {
        // Opened anew from the file while the form is still up: the entry has to be on disk by
        // now, not just in the form's memory.
        const TCDROMDatabase stored(file);
        ASSERT_TRUE(stored.Entry(IcwDiscId()).has_value()) << "stored under the id of the disc's TOC";
        EXPECT_EQ(stored.Entry(IcwDiscId())->Genre, "rock");
        EXPECT_FALSE(stored.Entry(0x12345678).has_value());
    }

    Next(pgTrackFormat);
    Next(pgSelectMode);
    Next(pgSelectTrack);
    EXPECT_EQ(form->TickedTracks(), (std::vector<int>{0, 1, 2}));
    // "Second (Guest)" is split, and with the automatic artist mode the guest takes the place of
    // the disc's artist.
    EXPECT_TRUE(form->ui.TrackCheckListBox->item(1)->text().endsWith("02 Guest Second"));
    Next(pgOptions);
    Click(form->ui.rbFileMode);
    EXPECT_TRUE(form->ui.edSubDir->isVisible());
    EXPECT_FALSE(form->ui.pnlVolume->isVisible());
    Click(form->ui.cbVolumeScale);
    EXPECT_TRUE(form->ui.pnlVolume->isVisible());
    // One key press takes the volume from its default of 90 to 89, the number that label and scale
    // are checked for further down.
    QTest::keyClick(form->ui.tbVolume, Qt::Key_Left);
    EXPECT_EQ(form->ui.lblVolume->text(), "89%");
    // On the last page the same button accepts the dialog, so its caption changes.
    EXPECT_EQ(form->ui.BtnNext->text(), IcwText("Ok"));
    Click(form->ui.BtnNext);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->OutputMode(), TImportOutputMode::File);
    EXPECT_EQ(form->TrackMode(), TImportTrackMode::AllTracks);
    // The answers are asked for after the dialog has closed, as a caller would do; the form has to
    // keep them until it is destroyed.
    EXPECT_EQ(form->GetTrackFileName(1), "02 Guest Second");
    EXPECT_EQ(form->GetTrackTitle(1), "Second");
    EXPECT_EQ(form->GetAlbumTitle(), "Album");
    EXPECT_EQ(form->GetAlbumArtist(), "Band");
    EXPECT_EQ(form->GetExtendedData(), "YEAR: 1999 ID3G: 17");
    // Taken from the "YEAR: 1999" inside the extended data, the one place where the answer names a
    // year.
    EXPECT_EQ(form->GetYear(), 1999);
    EXPECT_EQ(form->GetSubDirectory(), "Album/");
    EXPECT_DOUBLE_EQ(form->GetVolumeScale(), 0.89);
    EXPECT_FLOAT_EQ(form->WavLoad().Volume(), 0.89f);
    // A sector holds 588 stereo samples of 4 bytes, so 900 sectors make 529200: the whole disc,
    // not a single track.
    EXPECT_EQ(form->WavLoad().NumSamples(), int64_t(IcwLeadOut) * 588) << "left open on the drive";
    EXPECT_EQ(TCDROMDatabase(file).Ini().ReadInteger("Config", "Output", -1), 1);
}

// No query is made, so there are no matches and pgServer leads straight to pgTrackFormat, and back
// again.
TEST_F(IcwWizard, OneTrackSkipsTheTrackPageAndNoMatchesTheResultsBothWays)
{
    Insert();
    Open();
    Next(pgServer);
    Next(pgTrackFormat);
    Next(pgSelectMode);
    // One track for the whole disc leaves nothing to tick, so Next goes from here to the options
    // and Prev from there returns here.
    Click(form->ui.rbOneTrack);
    EXPECT_FALSE(form->ui.pnlArtist->isVisible());
    Next(pgOptions);
    // The choices for output depend on the track mode: one track offers its own radio button in
    // place of file mode.
    EXPECT_FALSE(form->ui.rbFileMode->isVisible());
    EXPECT_TRUE(form->ui.rbSaveAsOneTrack->isVisible());
    EXPECT_TRUE(form->ui.BtnNext->isEnabled()) << "the whole disc needs no ticked track";
    Prev(pgSelectMode);
    Prev(pgTrackFormat);
    Prev(pgServer);
    Prev(pgSelectDrive);
    EXPECT_FALSE(form->ui.BtnPrev->isEnabled());
    Click(form->ui.BtnCancel);
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// Nothing is inserted, so the form is ready with a count of -1. The panel says so right away, and
// Next says it again in a box and keeps the page.
TEST_F(IcwWizard, NoDiscIsSaidInThePanelAndOnNext)
{
    Open(-1);
    EXPECT_TRUE(form->ui.lblDriveInfo->text().contains(IcwText("ErrNoTracksFound")));
    // Answers are set up before the click, because a message box is modal and the click does not
    // return until it is closed.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    Click(form->ui.BtnNext);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_EQ(boxes->front(), IcwText("ErrNoTracksFound"));
    EXPECT_EQ(form->ui.PageControl->currentIndex(), pgSelectDrive);
}

TEST_F(IcwWizard, AnotherDiscOnOkIsReadAgainInsteadOfImported)
{
    Insert();
    Open();
    Next(pgServer);
    Next(pgTrackFormat);
    Next(pgSelectMode);
    Next(pgSelectTrack);
    Next(pgOptions);
    // The disc is changed behind the form's back, after it has read the first one. Two tracks
    // instead of three make the difference visible in the counts below.
    drive->SetDisc(std::vector<uint8_t>(size_t(IcwLeadOut) * 2352), {{0}, {450}});
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    Click(form->ui.BtnNext);
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_EQ(boxes->front(), IcwText("ErrDiscChanged"));
    // The dialog is not accepted; it returns to the drive page. The new disc has been read by the
    // time the click returns, as nothing waits before the count is compared.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ui.PageControl->currentIndex(), pgSelectDrive);
    EXPECT_EQ(form->TrackCount(), 2);
    EXPECT_EQ(form->ui.TrackCheckListBox->count(), 2);
}

// Without the generic driver the form stays on pgErrorNoDrives although it has found the drive and
// read its one track. That is why this test waits for itself: Open expects pgSelectDrive.
TEST(IcwWizardWithoutGenericDriver, SaysThatTheDrivesOwnNodesServeAndKeepsIt)
{
    TSimulatedCDMachine machine(false);
    machine.Add({}).SetDisc(std::vector<uint8_t>(size_t(IcwLeadOut) * 2352), {{0}});
    TTempDir dir;
    // Declared after the machine and the folder, so that it is destroyed before them.
    TImportCDROMForm form(nullptr, dir.File("cddb.ini"));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.TrackCount() == 1 && form.ui.BtnNext->isEnabled(); }, PatienceMs));
    EXPECT_EQ(form.ui.PageControl->currentIndex(), pgErrorNoDrives);
    EXPECT_EQ(form.ui.memoErrorNoDrives->toPlainText(), IcwText("ErrAspiDLLUseNative"));
    EXPECT_TRUE(form.ui.cbAspiNativeNT->isChecked());
    QTest::mouseClick(form.ui.BtnNext, Qt::LeftButton);
    EXPECT_EQ(form.ui.PageControl->currentIndex(), pgSelectDrive);
    QTest::mouseClick(form.ui.BtnCancel, Qt::LeftButton);
    // The choice is stored even though the dialog was cancelled. The fallback "none" would show a
    // missing key, which neither "0" nor "1" could.
    EXPECT_EQ(TCDROMDatabase(dir.File("cddb.ini")).Ini().ReadString("Config", "Native", "none"), "1");
}

// The machine has no drive added. The message is put together from several texts, so it is
// searched for its parts rather than compared as a whole.
TEST(IcwWizardWithoutDrives, SaysWhatToCheck)
{
    TSimulatedCDMachine machine;
    TTempDir dir;
    TImportCDROMForm form(nullptr, dir.File("cddb.ini"));
    form.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form.ui.memoErrorNoDrives->toPlainText().contains(IcwText("ErrTextNoDrivesFound")); },
        PatienceMs));
    EXPECT_TRUE(form.ui.memoErrorNoDrives->toPlainText().contains(IcwText("ErrTextNoASPICDROMNERO6")));
    // Next stays usable without a drive, since it leads on to the empty drive list; Eject has
    // nothing to act on.
    EXPECT_TRUE(form.ui.BtnNext->isEnabled());
    EXPECT_FALSE(form.ui.BtnPrev->isEnabled());
    EXPECT_FALSE(form.ui.BtnEject->isEnabled());
}

TEST_F(IcwWizard, RefusesToCloseOrMoveWhileARequestRuns)
{
    Insert();
    Open();
    Next(pgServer);
    TStreamTestServer held({"200 rock 12345678 Band / Album\r\n", true, 200, 0});
    Type(form->ui.edServer, held.Url());
    Click(form->ui.BtnQuery);
    // Waits until the server has the request, so the checks below surely fall into the time in
    // which it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Requests().size() == 1; }, PatienceMs));
    EXPECT_FALSE(form->ui.BtnNext->isEnabled());
    EXPECT_FALSE(form->ui.BtnPrev->isEnabled());
    EXPECT_FALSE(form->ui.BtnCancel->isEnabled());
    // Escape and close are two different ways out of a dialog, so both are tried; close returns
    // false when the form refuses.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    // Stopping counts as a failed query: the error appears in a box and also as the first line of
    // the match list. Cancel works again after that.
    Click(form->ui.BtnStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->size() == 1; }, PatienceMs));
    EXPECT_EQ(boxes->front(), IcwText("ErrFreeDBQuery"));
    EXPECT_EQ(form->ui.lbMatches->item(0)->text(), IcwText("ErrFreeDBQuery"));
    Click(form->ui.BtnCancel);
    EXPECT_FALSE(form->isVisible());
}

// A click on the box starts the drive search again, but after a delay. The second click falls
// within it, so both together may cause one new start and no more.
TEST_F(IcwWizard, LayerBoxTwiceWithinHalfASecondStartsOnceAgain)
{
    Insert();
    Open();
    // The number from the first start-up is the measure: one more start has to double it exactly.
    const int oneStart = drive->Count(0x12);   // the drive list asks each drive who it is once
    ASSERT_GT(oneStart, 0);
    Click(form->ui.cbAspiNativeNT);
    QTest::qWait(100);
    Click(form->ui.cbAspiNativeNT);
    EXPECT_FALSE(TCDROMDatabase(file).Ini().ValueExists("Config", "Native")) << "nothing written yet";
    // The error page is awaited first as the sign that the restart has begun. The old state
    // already had 3 tracks and a usable Next, so the following wait alone would succeed at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.PageControl->currentIndex() == pgErrorNoDrives; }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->TrackCount() == 3 && form->ui.BtnNext->isEnabled(); }, PatienceMs));
    // Longer than the half second of the delay, so a second restart still pending would have shown
    // itself in the count.
    QTest::qWait(600);
    EXPECT_EQ(drive->Count(0x12), 2 * oneStart) << "one more start-up, not two";
    EXPECT_FALSE(form->ui.cbAspiNativeNT->isChecked());
    Click(form->ui.BtnCancel);
    // Two clicks bring the box back to unchecked, and that final state is what gets written.
    EXPECT_EQ(TCDROMDatabase(file).Ini().ReadString("Config", "Native", "none"), "0");
}

// The entry is written under the disc's own id before the form opens, so it is found without a
// server. Its small letters show the default conversion at work, and its album of two dots leaves
// nothing once cleaned as a folder name.
TEST_F(IcwWizard, LocalEntryIsConvertedAndAnAlbumOfDotsMakesNoSubFolder)
{
    WriteFileBytes(file, "[" + CddbDiscIdText(IcwDiscId()) + "]\nDTITLE=the band / ..\nTTITLE0=first song\n");
    Insert(true);
    Open();
    EXPECT_TRUE(form->ui.lblDriveInfo->text().contains("The Band / .."));
    EXPECT_TRUE(form->ui.edSubDir->text().isEmpty());
    Next(pgServer);
    Next(pgTrackFormat);
    Next(pgSelectMode);
    Next(pgSelectTrack);
    EXPECT_FALSE(form->ui.TrackCheckListBox->item(2)->flags() & Qt::ItemIsUserCheckable) << "a data track";
    // The data track cannot be ticked and is missing from the list, so two of the three tracks
    // remain.
    EXPECT_EQ(form->TickedTracks(), (std::vector<int>{0, 1}));
    // The track names no artist, so the automatic mode takes the one of the disc.
    EXPECT_EQ(form->GetTrackFileName(0), "01 The Band First Song");
    // The entry has no TTITLE1, hence the numbered name.
    EXPECT_EQ(form->GetTrackFileName(1), "Track02");
    Next(pgOptions);
    EXPECT_TRUE(form->ui.rbEditMode->isChecked());
    Click(form->ui.rbFileMode);
    ASSERT_TRUE(form->ui.cbCreateSubDir->isChecked());
    EXPECT_EQ(form->GetSubDirectory(), "") << "no lone separator";
    // The edit refuses the slash and keeps "..x"; the leading dots go when the folder name is
    // made, which gives "x/".
    QTest::keyClicks(form->ui.edSubDir, "../x");
    EXPECT_EQ(form->ui.edSubDir->text(), "..x") << "the separator cannot be typed";
    EXPECT_EQ(form->GetSubDirectory(), "x/");
}

// Shows that the entry just read and the one stored are kept apart: answering No protects the
// file, yet the form goes on with the names from the server.
TEST_F(IcwWizard, ReadOverAStoredEntryAsksFirstAndTheDatabaseEditorOpensOnTheDisc)
{
    const std::string stored = "[" + CddbDiscIdText(IcwDiscId()) + "]\nDTITLE=Mine / Kept\n";
    WriteFileBytes(file, stored);
    Insert();
    Open();
    bool editorOnDisc = false;
    // Set up before the click, since the editor is modal and holds the click until it is closed.
    // The flag is captured by reference and has its value when Click returns; it stays false if
    // another kind of window appears.
    AnswerNextModal([&](QWidget* aWindow) {
        const auto* editor = qobject_cast<TCDROMDBEditorForm*>(aWindow);
        editorOnDisc = editor && editor->CurrentDiscId == IcwDiscId() && editor->CurrentTrackCount == 3;
        QTest::mouseClick(aWindow->findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
    });
    Click(form->ui.BtnLocalCDDB);
    EXPECT_TRUE(editorOnDisc);

    Next(pgServer);
    // Close matches come as a list ended by a line with a single dot, unlike the one-line answer
    // to an exact match.
    TStreamTestServer query({"211 close matches\r\nrock 12345678 Band / Album\r\n.\r\n"});
    Type(form->ui.edServer, query.Url());
    Click(form->ui.BtnQuery);
    // Apply becomes usable once there is a match to read; it fetches the entry without leaving the
    // page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ui.BtnApply->isEnabled(); }, PatienceMs));
    TStreamTestServer read({"210 rock 12345678 entry\r\nDTITLE=Band / Album\r\n.\r\n"});
    Type(form->ui.edServer, read.Url());
    const auto boxes = AnswerMessageBoxes({QMessageBox::No});
    Click(form->ui.BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes->size() == 1; }, PatienceMs));
    // The question quotes the stored title, so the user can see what would be overwritten.
    EXPECT_TRUE(boxes->front().contains("Mine / Kept"));
    EXPECT_EQ(form->ui.pnlDiscTitle->text(), "Band / Album");
    EXPECT_EQ(form->GetAlbumTitle(), "Album") << "the entry read names the tracks";
    Click(form->ui.BtnCancel);
    // Read again from the file after the dialog has closed, to show that nothing was stored on the
    // way out either.
    EXPECT_EQ(TCDROMDatabase(file).Entry(IcwDiscId())->DTitle, "Mine / Kept");
}

}   // namespace
