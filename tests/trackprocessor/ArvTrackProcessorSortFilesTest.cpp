/*
 * Drives the file-order dialog with simulated mouse and key events, then checks its lines, the
 * selected row and the OK button. The function handed to the constructor takes the place of a file
 * chooser: it fills the vector it is given, or leaves it empty for a cancelled pick. The table
 * cases spell their input as a string of one-character steps, which the parameterised test plays
 * in order on a fresh dialog. The plain tests check the result after OK, the least window size and
 * the cancelled pick.
 */
#include "trackprocessor/ArvTrackProcessorSortFiles.h"

#include "support/TxrCoverage.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const bool sortFilesForm = RegisterTxrWindow("TArvTrkProSortFiles", [] {
    return std::make_unique<TArvTrkProSortFiles>(nullptr, [](std::vector<std::string>&) {});
});

// Each Add brings the same three files, as a user picking them again would.
std::vector<std::string> PickedFiles() { return {"/rec/a.wav", "/rec/b.mp3", "/rec/c d.wav"}; }

// Steps: A add, U/D the buttons, u/d Shift+Up/Down, R remove, x the Delete key, C clear, a digit
// clicks that line.
struct SortCase {
    const char* Name;
    const char* Steps;
    // The expected texts in full, number included. An empty list also means that OK must be
    // disabled.
    std::vector<const char*> Lines;
    // The expected current row counted from 0, or -1 when no line is selected.
    int Selected;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SortCase.
void PrintTo(const SortCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TpSortFiles : public testing::TestWithParam<SortCase> {};

TEST_P(TpSortFiles, EditsAndNumbersTheLines)
{
    const SortCase& c = GetParam();
    TArvTrkProSortFiles dialog(nullptr, [](std::vector<std::string>& aFiles) { aFiles = PickedFiles(); });
    dialog.show();
    // Steps build on each other: "A1U" adds three lines, clicks row 1 and moves it up to row 0.
    for (const char* s = c.Steps; *s; ++s) {
        switch (*s) {
        case 'A':
            QTest::mouseClick(dialog.BtnAdd, Qt::LeftButton);
            break;
        case 'U':
            QTest::mouseClick(dialog.BtnUp, Qt::LeftButton);
            break;
        case 'D':
            QTest::mouseClick(dialog.BtnDown, Qt::LeftButton);
            break;
        case 'u':
            QTest::keyClick(dialog.ListBox, Qt::Key_Up, Qt::ShiftModifier);
            break;
        case 'd':
            QTest::keyClick(dialog.ListBox, Qt::Key_Down, Qt::ShiftModifier);
            break;
        case 'R':
            QTest::mouseClick(dialog.BtnRemove, Qt::LeftButton);
            break;
        case 'x':
            QTest::keyClick(dialog.ListBox, Qt::Key_Delete);
            break;
        case 'C':
            QTest::mouseClick(dialog.BtnClear, Qt::LeftButton);
            break;
        default: {
            // A digit is a row counted from 0, so '2' is the third line. Without that line item()
            // gives null, and the assertion ends the test before the pointer is used.
            QListWidgetItem* line = dialog.ListBox->item(*s - '0');
            ASSERT_NE(line, nullptr) << *s;
            // visualItemRect is in viewport coordinates, so the click must go to the viewport and
            // not to the list box.
            QTest::mouseClick(dialog.ListBox->viewport(), Qt::LeftButton, {},
                              dialog.ListBox->visualItemRect(line).center());
        }
        }
    }
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.ListBox->count(); ++i)
        lines.push_back(dialog.ListBox->item(i)->text().toStdString());
    EXPECT_EQ(lines, std::vector<std::string>(c.Lines.begin(), c.Lines.end()));
    EXPECT_EQ(dialog.ListBox->currentRow(), c.Selected);
    EXPECT_EQ(dialog.BtnOk->isEnabled(), !c.Lines.empty());
}

// Moving a line exchanges the names while the numbers stay in sequence, but removing one leaves a
// hole: "A1R" keeps 0001 and 0003. A later Add counts on from the last line's number, so "A1RA"
// goes on with 0004 and leaves the selection on row 1.
INSTANTIATE_TEST_SUITE_P(
    Steps, TpSortFiles,
    testing::Values(
        SortCase{"NoFilesNoOk", "", {}, -1},
        SortCase{"AddNumbersFromOne", "A", {"0001 /rec/a.wav", "0002 /rec/b.mp3", "0003 /rec/c d.wav"}, -1},
        SortCase{"UpExchangesAndRenumbers", "A1U", {"0001 /rec/b.mp3", "0002 /rec/a.wav", "0003 /rec/c d.wav"}, 0},
        SortCase{"DownOnTheLastStays", "A2D", {"0001 /rec/a.wav", "0002 /rec/b.mp3", "0003 /rec/c d.wav"}, 2},
        SortCase{"UpOnTheFirstStays", "A0U", {"0001 /rec/a.wav", "0002 /rec/b.mp3", "0003 /rec/c d.wav"}, 0},
        SortCase{"ShiftDownMoves", "A0d", {"0001 /rec/b.mp3", "0002 /rec/a.wav", "0003 /rec/c d.wav"}, 1},
        SortCase{"ShiftUpMoves", "A2u", {"0001 /rec/a.wav", "0002 /rec/c d.wav", "0003 /rec/b.mp3"}, 1},
        SortCase{"RemoveSelectsTheLineNowThere", "A1R", {"0001 /rec/a.wav", "0003 /rec/c d.wav"}, 1},
        SortCase{"DeleteKeyOnTheLastSelectsTheNewLast", "A2x", {"0001 /rec/a.wav", "0002 /rec/b.mp3"}, 1},
        SortCase{"AddNumbersOnFromTheLastLine",
                 "A1RA",
                 {"0001 /rec/a.wav", "0003 /rec/c d.wav", "0004 /rec/a.wav", "0005 /rec/b.mp3", "0006 /rec/c d.wav"},
                 1},
        SortCase{"ClearEmptiesTheList", "A1C", {}, -1}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// OK gives the plain names in the chosen order; the window keeps its design size as its least.
TEST(TpSortFilesOk, GivesThePlainNamesInOrder)
{
    TArvTrkProSortFiles dialog(nullptr, [](std::vector<std::string>& aFiles) { aFiles = PickedFiles(); });
    // Taken before show() and resize(), so it is the size the constructor gave.
    const QSize design = dialog.size();
    dialog.show();
    dialog.resize(100, 100);
    EXPECT_GE(dialog.width(), design.width());
    EXPECT_GE(dialog.height(), design.height());
    QTest::mouseClick(dialog.BtnAdd, Qt::LeftButton);
    // Row 2 is "/rec/c d.wav"; one step up puts it between the other two, which is the order
    // expected from Files().
    QTest::mouseClick(dialog.ListBox->viewport(), Qt::LeftButton, {},
                      dialog.ListBox->visualItemRect(dialog.ListBox->item(2)).center());
    QTest::mouseClick(dialog.BtnUp, Qt::LeftButton);
    QTest::mouseClick(dialog.BtnOk, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"/rec/a.wav", "/rec/c d.wav", "/rec/b.mp3"}));
}

TEST(TpSortFilesOk, CancelledPickAddsNothing)
{
    TArvTrkProSortFiles dialog(nullptr, [](std::vector<std::string>&) {});
    dialog.show();
    QTest::mouseClick(dialog.BtnAdd, Qt::LeftButton);
    EXPECT_EQ(dialog.ListBox->count(), 0);
    EXPECT_FALSE(dialog.BtnOk->isEnabled());
}

}   // namespace
