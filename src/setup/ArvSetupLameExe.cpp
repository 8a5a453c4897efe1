/*
 * Edits the command-line options of the LAME encoder in a dialog whose real state is four texts:
 * mono, stereo, ID3 tag and general options. FormShow reads these texts into the controls, and a
 * change made by the user runs a handler that rewrites one option in the matching text and shows
 * all four again. While the controls are being filled, the counter "updating" is above zero;
 * handlers then refresh labels and visibility but leave the texts alone. The setters store a
 * caller's texts, and further options in them stay because handlers replace single options rather
 * than rebuild a line.
 */
#include "setup/ArvSetupLameExe.h"

#include "audiofiles/ArvSetupLameExeOptions.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The index here is also the row in both bit rate boxes, so the entry constants below must move
// with any change: "VBR old" is row 15 and "VBR new" row 16. For the plain numbers, the text
// itself is written after "-b".
const char* const BitrateEntries[] = {"-auto-", "32",  "40",  "48",  "56",  "64",  "80",      "96",     "112",
                                      "128",    "160", "192", "224", "256", "320", "VBR old", "VBR new"};
constexpr int AutoEntry = 0;
constexpr int VBROldEntry = 15;
constexpr int VBRNewEntry = 16;
constexpr int QualityCount = 10;   // "0" (best) .. "9"
constexpr int DefaultQuality = 4;
constexpr int LowpassMin = 1, LowpassMax = 22, DefaultLowpass = 16;   // kHz

bool IsVBR(int aEntry) { return aEntry == VBROldEntry || aEntry == VBRNewEntry; }

}   // namespace

TArvSetupLameExeForm::TArvSetupLameExeForm(QWidget* aOwner) : QDialog(aOwner), language(GetAppLanguage())
{
    setObjectName(QStringLiteral("ArvSetupLameExeForm"));
    setWindowTitle(QStringLiteral("#FormCaption"));
    // Fallback for a "-b" whose rate is not in the list. Each must be spelled exactly like one of
    // BitrateEntries, because ReadChannel looks it up by text.
    mono.DefaultBitrate = "64";
    stereo.DefaultBitrate = "128";

    auto* layout = new QVBoxLayout(this);
    BuildBitrateGroup();
    BuildID3Group();
    BuildOptionsGroup();
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbBitrate, 1);
    groups->addWidget(gbID3);
    groups->addWidget(gbOptions);
    layout->addLayout(groups);
    BuildCmdLineGroup();
    layout->addWidget(gbCmdLineParams);

    BtnOk = NamedComponent(new TVclxButton(this), "BtnOk");
    BtnOk->setText(QStringLiteral("#Ok"));
    BtnOk->SetModalResult(mrOk);
    BtnOk->SetDefault(true);
    BtnCancel = NamedComponent(new TVclxButton(this), "BtnCancel");
    BtnCancel->setText(QStringLiteral("#Cancel"));
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
}

void TArvSetupLameExeForm::BuildBitrateGroup()
{
    gbBitrate = NamedComponent(new QGroupBox(QStringLiteral("#Bitrate"), this), "gbBitrate");
    auto* grid = new QGridLayout(gbBitrate);
    // Both names point to the same box: the channel struct lets mono and stereo share one set of
    // methods. The boxes must exist before AddChannelRow, which fills and connects them.
    mono.Bitrate = coBoxBitrateMono = NamedComponent(new QComboBox(gbBitrate), "coBoxBitrateMono");
    stereo.Bitrate = coBoxBitrateStereo = NamedComponent(new QComboBox(gbBitrate), "coBoxBitrateStereo");
    mono.Quality = coboxVBRMono = NamedComponent(new QComboBox(gbBitrate), "coboxVBRMono");
    stereo.Quality = coboxVBRStereo = NamedComponent(new QComboBox(gbBitrate), "coboxVBRStereo");
    AddChannelRow(mono, 0, "#Mono", "lblQualityMono", "lblPercentMono");
    AddChannelRow(stereo, 1, "#Stereo", "lblQualityStereo", "lblPercentStereo");
    // These labels are created inside AddChannelRow, so the pointers can be copied only after it.
    lblQualityMono = mono.QualityLabel;
    lblPercentMono = mono.Percent;
    lblQualityStereo = stereo.QualityLabel;
    lblPercentStereo = stereo.Percent;

    rbAutoStereo = NamedComponent(new QRadioButton(QStringLiteral("Auto"), gbBitrate), "rbAutoStereo");
    rbStereo = NamedComponent(new QRadioButton(QStringLiteral("Stereo"), gbBitrate), "rbStereo");
    rbJointStereo = NamedComponent(new QRadioButton(QStringLiteral("Joint Stereo"), gbBitrate), "rbJointStereo");
    // Checked before the signals are connected, so building the window does not run ModeClick.
    rbAutoStereo->setChecked(true);
    auto* modes = new QHBoxLayout;
    for (QRadioButton* button : {rbAutoStereo, rbStereo, rbJointStereo}) {
        modes->addWidget(button);
        // A change of mode toggles two buttons, one off and one on. Reacting just to the one
        // turned on gives a single ModeClick per change.
        connect(button, &QRadioButton::toggled, this, [this](bool aOn) {
            if (aOn)
                ModeClick();
        });
    }
    modes->addStretch();
    grid->addLayout(modes, 2, 1, 1, 4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(3, 1);
}

// Fills and connects one channel's controls. The channel must be a member of the form, since the
// handlers keep a reference to it, and gbBitrate must already have its grid layout for the cast.
void TArvSetupLameExeForm::AddChannelRow(TChannel& aChannel, int aRow, const char* aCaption,
                                         const char* aQualityLabelName, const char* aPercentName)
{
    auto* grid = static_cast<QGridLayout*>(gbBitrate->layout());
    grid->addWidget(new QLabel(QString::fromLatin1(aCaption), gbBitrate), aRow, 0);
    // Adding the first entry to an empty box selects row 0, "-auto-", and emits a change signal.
    // The handlers are connected at the end of this method so that filling the lists writes no
    // options.
    for (const char* entry : BitrateEntries)
        aChannel.Bitrate->addItem(QString::fromLatin1(entry));
    aChannel.Bitrate->setMaxVisibleItems(int(std::size(BitrateEntries)));
    for (int q = 0; q < QualityCount; ++q)
        aChannel.Quality->addItem(QString::number(q));
    aChannel.Quality->setCurrentIndex(DefaultQuality);
    aChannel.QualityLabel = NamedComponent(new QLabel(QStringLiteral("#Quality"), gbBitrate), aQualityLabelName);
    aChannel.Percent = NamedComponent(new QLabel(gbBitrate), aPercentName);
    // No handler is connected yet, so the first state is set by hand: 60% for quality 4, and
    // hidden, because "-auto-" is not a VBR entry.
    ShowPercent(aChannel);
    ShowQualityControls(aChannel);
    grid->addWidget(aChannel.Bitrate, aRow, 1);
    grid->addWidget(aChannel.QualityLabel, aRow, 2);
    grid->addWidget(aChannel.Quality, aRow, 3);
    grid->addWidget(aChannel.Percent, aRow, 4);
    connect(aChannel.Bitrate, &QComboBox::currentIndexChanged, this, [this, &aChannel] { BitrateChange(aChannel); });
    connect(aChannel.Quality, &QComboBox::currentIndexChanged, this, [this, &aChannel] { QualityChange(aChannel); });
}

// Ties a check box to one option in one text. The entry stores the address of aLine, so that
// string must live as long as the form; the group needs a layout beforehand.
QCheckBox* TArvSetupLameExeForm::AddSwitchBox(QWidget* aGroup, const char* aName, const char* aCaption,
                                              const char* aOption, const char* aArgument, std::string& aLine)
{
    auto* box = NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aGroup), aName);
    aGroup->layout()->addWidget(box);
    // The handler captures the index rather than a reference to the entry, because later calls add
    // more entries and may move the existing ones in memory.
    const size_t index = switchBoxes.size();
    switchBoxes.push_back({box, aOption, aArgument, &aLine});
    connect(box, &QCheckBox::toggled, this, [this, index] { SwitchBoxClick(switchBoxes[index]); });
    return box;
}

void TArvSetupLameExeForm::BuildID3Group()
{
    gbID3 = NamedComponent(new QGroupBox(QStringLiteral("ID3 Tag"), this), "gbID3");
    // Looks unused, but the constructor installs the layout in the group, where AddSwitchBox
    // fetches it through layout().
    new QVBoxLayout(gbID3);
    cbTitle = AddSwitchBox(gbID3, "cbTitle", "#Title", "--tt", "<title>", id3Line);
    cbArtist = AddSwitchBox(gbID3, "cbArtist", "#Artist", "--ta", "<artist>", id3Line);
    cbAlbum = AddSwitchBox(gbID3, "cbAlbum", "#Album", "--tl", "<album>", id3Line);
    cbYear = AddSwitchBox(gbID3, "cbYear", "#Year", "--ty", "<year>", id3Line);
    cbComment = AddSwitchBox(gbID3, "cbComment", "#Comment", "--tc", "<comment>", id3Line);
    cbGenre = AddSwitchBox(gbID3, "cbGenre", "#Genre", "--tg", "<genre>", id3Line);
    cbTrack = AddSwitchBox(gbID3, "cbTrack", "#Track", "--tn", "<track>", id3Line);
    cbID3v2 = AddSwitchBox(gbID3, "cbID3v2", "ID3v2", "--add-id3v2", "", id3Line);
}

void TArvSetupLameExeForm::BuildOptionsGroup()
{
    gbOptions = NamedComponent(new QGroupBox(QStringLiteral("#Options"), this), "gbOptions");
    auto* column = new QVBoxLayout(gbOptions);
    cbCopyright = AddSwitchBox(gbOptions, "cbCopyright", "#CopyrightBit", "-c", "", optionsLine);
    cbNonOriginal = AddSwitchBox(gbOptions, "cbNonOriginal", "#NonOriginalBit", "-o", "", optionsLine);
    cbChecksum = AddSwitchBox(gbOptions, "cbChecksum", "#ChecksumBit", "-p", "", optionsLine);
    cbLowpass = NamedComponent(new QCheckBox(QStringLiteral("#Lowpass"), gbOptions), "cbLowpass");
    sedLowpass = NamedComponent(new TVclxSpinEdit(gbOptions), "sedLowpass");
    sedLowpass->SetMinValue(LowpassMin);
    sedLowpass->SetMaxValue(LowpassMax);
    sedLowpass->SetValue(DefaultLowpass);
    lblKHz = NamedComponent(new QLabel(QStringLiteral("kHz"), gbOptions), "lblKHz");
    auto* row = new QHBoxLayout;
    row->addWidget(cbLowpass);
    row->addWidget(sedLowpass);
    row->addWidget(lblKHz);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    // Hides the spin edit and its unit at the start, as the box is unchecked and no toggle has
    // happened yet.
    ShowLowpassControls();
    // Box and spin edit share one handler, since both end up in the same "--lowpass" option.
    // Connecting after SetValue keeps the default of 16 out of the options text.
    connect(cbLowpass, &QCheckBox::toggled, this, &TArvSetupLameExeForm::LowpassChange);
    connect(sedLowpass, &TVclxCustomSpinEdit::OnChange, this, &TArvSetupLameExeForm::LowpassChange);
}

void TArvSetupLameExeForm::BuildCmdLineGroup()
{
    gbCmdLineParams = NamedComponent(new QGroupBox(QStringLiteral("#CmdLineParams"), this), "gbCmdLineParams");
    auto* grid = new QGridLayout(gbCmdLineParams);
    const auto addRow = [this, grid](int aRow, const char* aCaption, const char* aName) {
        grid->addWidget(new QLabel(QString::fromLatin1(aCaption), gbCmdLineParams), aRow, 0);
        auto* edit = NamedComponent(new QLineEdit(gbCmdLineParams), aName);
        // The texts are display only; typing here would bypass the strings that the controls and
        // setters work on.
        edit->setReadOnly(true);
        edit->setMinimumWidth(420);
        grid->addWidget(edit, aRow, 1);
        return edit;
    };
    edCmdLineMono = addRow(0, "#Mono", "edCmdLineMono");
    edCmdLineStereo = addRow(1, "#Stereo", "edCmdLineStereo");
    edCmdLineID3 = addRow(2, "ID3 Tag", "edCmdLineID3");
    edCmdLineOptions = addRow(3, "#Options", "edCmdLineOptions");
}

void TArvSetupLameExeForm::SetCmdLineMono(const std::string& aValue)
{
    mono.Line = aValue;
    // Reading comes before showing, because ReadChannel may complete the line with parts it lacks.
    ReadMono();
    ShowTexts();
}

void TArvSetupLameExeForm::SetCmdLineStereo(const std::string& aValue)
{
    stereo.Line = aValue;
    ShowTexts();
}

void TArvSetupLameExeForm::SetCmdLineID3(const std::string& aValue)
{
    id3Line = aValue;
    ShowTexts();
}

void TArvSetupLameExeForm::SetCmdLineOptions(const std::string& aValue)
{
    optionsLine = aValue;
    ShowTexts();
}

void TArvSetupLameExeForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    FormShow();
}

// Runs at every show event, so the controls are matched to the texts again each time, while the
// translation is loaded once. ShowTexts comes last because the mono and stereo reads may complete
// their lines.
void TArvSetupLameExeForm::FormShow()
{
    if (!texts) {
        // Loading the texts translates the window, once.
        texts = new TTxtRscAdapter(this);
        texts->SetLanguage(language);
        texts->SetFileName(GetProgramFolder() + "arvsetuplameexe.txr");
    }
    ReadMono();
    ReadStereo();
    ReadSwitchBoxes();
    ReadLowpass();
    ShowTexts();
}

// Sets one channel's boxes from its line. The guard spans the whole method, since setCurrentIndex
// calls the change handlers, which would otherwise write options back in the middle of reading.
void TArvSetupLameExeForm::ReadChannel(TChannel& aChannel)
{
    const TUpdating guard(updating);
    // The encoder needs both files; a text that lost them gets them back at its front.
    GetOptionValue(aChannel.Line, "<outputfile>", "");
    // Handled after the output file on purpose: each goes in at the front, so a line that lost
    // both ends up with "<inputfile>" before "<outputfile>".
    GetOptionValue(aChannel.Line, "<inputfile>", "");
    // Called for its effect on the line, not its result: a mono line without "-m" gets mode "m".
    if (&aChannel == &mono)
        GetOptionValue(aChannel.Line, "-m", "m");

    int entry = AutoEntry;
    // Testing first leaves a line without "-b" on "-auto-" instead of applying the default rate.
    if (HasOption(aChannel.Line, "-b")) {
        const QString rate = QString::fromStdString(GetOptionValue(aChannel.Line, "-b", aChannel.DefaultBitrate));
        entry = aChannel.Bitrate->findText(rate, Qt::MatchExactly);
        // An unknown rate, or the text of an entry that is no rate, falls back to the channel's
        // default. For example "-b 100" is not found, so stereo shows 128 (row 9) and mono 64 (row
        // 5).
        if (entry < 0 || IsVBR(entry) || entry == AutoEntry)
            entry = aChannel.Bitrate->findText(QString::fromLatin1(aChannel.DefaultBitrate), Qt::MatchExactly);
    }
    // Checked after "-b" so that a VBR switch wins over a bit rate in the same line; with both VBR
    // switches present, the old method is shown.
    if (HasOption(aChannel.Line, "--vbr-old") || HasOption(aChannel.Line, "-v"))
        entry = VBROldEntry;
    else if (HasOption(aChannel.Line, "--vbr-new"))
        entry = VBRNewEntry;
    aChannel.Bitrate->setCurrentIndex(entry);   // its handler shows or hides the quality controls

    int quality = DefaultQuality;
    // The clamp keeps the row valid: "-V 12" selects quality 9. Without "-V" the box goes to 4.
    if (HasOption(aChannel.Line, "-V"))
        quality = std::clamp(GetOptionInt(aChannel.Line, "-V", DefaultQuality), 0, QualityCount - 1);
    aChannel.Quality->setCurrentIndex(quality);   // its handler updates the percent label
}

void TArvSetupLameExeForm::ReadMono() { ReadChannel(mono); }

void TArvSetupLameExeForm::ReadStereo()
{
    ReadChannel(stereo);
    // ReadChannel's guard ended with its return, so checking a mode button needs one of its own to
    // keep ModeClick from writing.
    const TUpdating guard(updating);
    QRadioButton* mode = rbAutoStereo;
    // No "-m" means Auto, "j" means Joint Stereo, and any other value is shown as Stereo.
    if (HasOption(stereo.Line, "-m"))
        mode = GetOptionValue(stereo.Line, "-m", "") == "j" ? rbJointStereo : rbStereo;
    mode->setChecked(true);
}

void TArvSetupLameExeForm::ReadSwitchBoxes()
{
    const TUpdating guard(updating);
    for (const TSwitchBox& s : switchBoxes)
        s.Box->setChecked(HasOption(*s.Line, s.Option));
}

void TArvSetupLameExeForm::ReadLowpass()
{
    const TUpdating guard(updating);
    const bool on = HasOption(optionsLine, "--lowpass");
    // With no "--lowpass" in the text the spin edit keeps its number, ready for when the box is
    // checked. A value outside the range is clamped, so 30 shows as 22.
    if (on)
        sedLowpass->SetValue(
            std::clamp(GetOptionInt(optionsLine, "--lowpass", DefaultLowpass), LowpassMin, LowpassMax));
    cbLowpass->setChecked(on);   // its handler shows or hides the spin edit and "kHz"
}

void TArvSetupLameExeForm::ShowTexts()
{
    edCmdLineMono->setText(QString::fromStdString(mono.Line));
    edCmdLineStereo->setText(QString::fromStdString(stereo.Line));
    edCmdLineID3->setText(QString::fromStdString(id3Line));
    edCmdLineOptions->setText(QString::fromStdString(optionsLine));
}

void TArvSetupLameExeForm::ShowQualityControls(TChannel& aChannel)
{
    const bool vbr = IsVBR(aChannel.Bitrate->currentIndex());
    aChannel.QualityLabel->setVisible(vbr);
    aChannel.Quality->setVisible(vbr);
    aChannel.Percent->setVisible(vbr);
}

void TArvSetupLameExeForm::ShowPercent(TChannel& aChannel)
{
    // Quality 0 is the best and gives 100%; each step takes off 10, so 4 gives 60% and 9 gives
    // 10%.
    aChannel.Percent->setText(QString::number(100 - 10 * aChannel.Quality->currentIndex()) + u'%');
}

void TArvSetupLameExeForm::ShowLowpassControls()
{
    sedLowpass->setVisible(cbLowpass->isChecked());
    lblKHz->setVisible(cbLowpass->isChecked());
}

// Rewrites the rate options for the chosen entry. Starting from "-b 128", picking "VBR new" leaves
// "--vbr-new" and "-V" with the quality; picking 192 afterwards drops both and sets "-b 192".
// Visibility is updated before the guard test because ReadChannel relies on it.
void TArvSetupLameExeForm::BitrateChange(TChannel& aChannel)
{
    ShowQualityControls(aChannel);
    if (updating > 0)
        return;
    const int entry = aChannel.Bitrate->currentIndex();
    // Both switches are set on every change, so moving from one VBR method to the other does not
    // leave the two side by side.
    SwitchOption(aChannel.Line, "--vbr-old", entry == VBROldEntry);
    SwitchOption(aChannel.Line, "--vbr-new", entry == VBRNewEntry);
    if (entry != VBROldEntry)
        RemoveOption(aChannel.Line, "-v");   // the short form of "--vbr-old" would keep the encoder in VBR
    if (IsVBR(entry)) {
        RemoveOption(aChannel.Line, "-b");
        // Called directly because the quality row has not changed and sends no signal. It writes
        // "-V" and refreshes the texts, hence the return right after it.
        QualityChange(aChannel);
        return;
    }
    // "-V" alone switches the encoder to VBR, so no constant-rate entry keeps it.
    RemoveOption(aChannel.Line, "-V");
    if (entry == AutoEntry)
        RemoveOption(aChannel.Line, "-b");
    else
        SetOption(aChannel.Line, "-b", aChannel.Bitrate->currentText().toStdString());
    ShowTexts();
}

void TArvSetupLameExeForm::QualityChange(TChannel& aChannel)
{
    ShowPercent(aChannel);
    if (updating > 0)
        return;
    // The row number can be written as the value because the rows hold "0" to "9" in order.
    SetOptionInt(aChannel.Line, "-V", aChannel.Quality->currentIndex());
    ShowTexts();
}

// The reverse of the mode part of ReadStereo: Auto is stored as the absence of "-m", which leaves
// the choice to the encoder.
void TArvSetupLameExeForm::ModeClick()
{
    if (updating > 0)
        return;
    if (rbStereo->isChecked())
        SetOption(stereo.Line, "-m", "s");
    else if (rbJointStereo->isChecked())
        SetOption(stereo.Line, "-m", "j");
    else
        RemoveOption(stereo.Line, "-m");
    ShowTexts();
}

// Adds or removes the option in whichever text the box belongs to. Checking the title box, for
// instance, puts "--tt" with "<title>" into the ID3 line.
void TArvSetupLameExeForm::SwitchBoxClick(const TSwitchBox& aSwitch)
{
    if (updating > 0)
        return;
    SwitchOption(*aSwitch.Line, aSwitch.Option, aSwitch.Box->isChecked(), aSwitch.Argument);
    ShowTexts();
}

// Serves both the check box and the spin edit. The controls are shown or hidden before the guard
// test, so ReadLowpass gets that too; checked with 16, the text receives "--lowpass" with 16.
void TArvSetupLameExeForm::LowpassChange()
{
    ShowLowpassControls();
    if (updating > 0)
        return;
    if (cbLowpass->isChecked())
        SetOptionInt(optionsLine, "--lowpass", sedLowpass->Value());
    else
        RemoveOption(optionsLine, "--lowpass");
    ShowTexts();
}
