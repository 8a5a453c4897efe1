/*
 * Shows seven check boxes, one for each field that can be copied between tracks, and turns the
 * ticked ones into a bit mask. One table gives each box its object name, field and first-run
 * state; the settings key, the caption and the copy bit all follow from the field. Setup loads the
 * stored ticks, ExecBelow runs the dialog, OK stores the ticks, and CopyMask reads them from the
 * boxes at any time.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchDlgCopySongInfo.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "platform/IniFile.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackFields.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The box of each copied field, in the order of their copy bits, with its first-run state.
struct TCopyBox {
    const char* Name;
    TBatchTrackField Field;
    bool Default;
};
// The position in this table ties a box to its field. The member list in the constructor and the
// one in Boxes() must keep the same order, or ticks are stored and copied under the wrong field.
constexpr std::array<TCopyBox, 7> CopyBoxes{{{"cbFileName", TBatchTrackField::FileName, false},
                                             {"cbTitle", TBatchTrackField::Title, false},
                                             {"cbArtist", TBatchTrackField::Artist, true},
                                             {"cbAlbum", TBatchTrackField::Album, true},
                                             {"cbComment", TBatchTrackField::Comment, true},
                                             {"cbYear", TBatchTrackField::Year, true},
                                             {"cbGenre", TBatchTrackField::Genre, true}}};

}   // namespace

TCopySongInfoDialog::TCopySongInfoDialog(QWidget* aParent) : QDialog(aParent)
{
    setObjectName(QStringLiteral("CopySongInfoDialog"));
    setWindowTitle(QStringLiteral("#Copy"));
    InfoLabel = NamedComponent(new QLabel(QStringLiteral("#CopyInfoLabel"), this), "InfoLabel");
    InfoLabel->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    // Pointers to the member pointers, so that the loop can create each box and store it in its
    // named member.
    std::array<QCheckBox**, 7> members{&cbFileName, &cbTitle, &cbArtist, &cbAlbum, &cbComment, &cbYear, &cbGenre};
    for (size_t i = 0; i < CopyBoxes.size(); ++i) {
        const char* key = BatchTrackFieldKey(CopyBoxes[i].Field);
        *members[i] = NamedComponent(new QCheckBox(QStringLiteral("#") + QLatin1String(key), this), CopyBoxes[i].Name);
        (*members[i])->setChecked(CopyBoxes[i].Default);
        layout->addWidget(*members[i]);
    }
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    layout->addLayout(ButtonRow({BtnOk, BtnCancel}));
    connect(BtnOk, &QPushButton::clicked, this, &TCopySongInfoDialog::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::array<QCheckBox*, 7> TCopySongInfoDialog::Boxes() const
{
    return {cbFileName, cbTitle, cbArtist, cbAlbum, cbComment, cbYear, cbGenre};
}

// Call it before ExecBelow: it sets the ini pointer without which OK stores nothing. A key not yet
// in the settings falls back to the table's default.
void TCopySongInfoDialog::Setup(const TTxtRscAbstract& aTexts, TCustomIniFile& aIni, const std::string& aSection)
{
    TranslateComponent(aTexts, this, true);
    ini = &aIni;
    section = aSection + ".CopySongInfo";
    const auto boxes = Boxes();
    for (size_t i = 0; i < CopyBoxes.size(); ++i)
        boxes[i]->setChecked(ini->ReadBool(section, BatchTrackFieldKey(CopyBoxes[i].Field), CopyBoxes[i].Default));
}

// Ors the bits of the ticked boxes. With the first-run ticks (artist, album, comment, year, genre)
// it gives 4 + 8 + 16 + 32 + 64 = 124; with no box ticked it gives 0.
int TCopySongInfoDialog::CopyMask() const
{
    int mask = 0;
    const auto boxes = Boxes();
    for (size_t i = 0; i < CopyBoxes.size(); ++i)
        if (boxes[i]->isChecked())
            mask |= BatchTrackFieldCopyBit(CopyBoxes[i].Field);
    return mask;
}

int TCopySongInfoDialog::ExecBelow(const QWidget& aButton)
{
    // The translated captions decide the size, so it is settled before the position is worked out
    // from it.
    adjustSize();
    const QPoint corner = aButton.mapToGlobal(QPoint(0, 0));
    const QRect button(corner, aButton.size());
    const QScreen* screen = aButton.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(button.topLeft(), size());
    PlaceWindowOnScreen(*this, PopupBelow(button, frameGeometry().size(), area));
    return exec();
}

// Unticked boxes are written as well, so a cleared default stays cleared next time. Cancel goes
// through reject() and leaves the settings as they were.
void TCopySongInfoDialog::BtnOkClick()
{
    if (ini) {
        const auto boxes = Boxes();
        for (size_t i = 0; i < CopyBoxes.size(); ++i)
            ini->WriteBool(section, BatchTrackFieldKey(CopyBoxes[i].Field), boxes[i]->isChecked());
    }
    accept();
}
