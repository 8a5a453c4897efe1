/*
 * Builds three tabs of encoder settings, for the MP3 encoder library, an external MP3 program and
 * the ZOD codec, and keeps the dialog's settings copy in step with them. Fill shows the copy and
 * then adapts the MP3 tab to the library it finds. Controls are mostly set through Quietly, which
 * suppresses their signals, so Fill, the presets and the handlers call one another directly where
 * follow-up work is needed. Such handlers read the state of the controls, which must be set before
 * the call. The test buttons play a sample with the settings as they stand in the copy.
 */
#include "setup/SetupEncoderPages.h"

#include "controls/WindowOnScreen.h"
#include "audiofiles/zod/ZodFrameEncoder.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/MP3Encoder.h"
#include "setup/ArvSetupLameExe.h"
#include "setup/ArvSetupMP3TestForm.h"
#include "setup/CodecListening.h"
#include "setup/ZodTestForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

// The texts are data as well: LeadingNumber reads the rate from an entry, and findText looks
// entries up by the text that Kbps builds. A new entry must keep the form of number, one space and
// "kbps".
constexpr const char* MP3Rates[] = {"64 kbps",  "80 kbps",  "96 kbps",  "112 kbps", "128 kbps",
                                    "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
// With the ten rates at items 0 to 9 this is 10, the item that BuildMP3Page adds after them.
constexpr int VbrEntry = int(std::size(MP3Rates));   // "VBR", after the fixed rates
// These follow "#Automatic" in the list, so "16000 Hz" is item 1 and "44100 Hz" item 5. The number
// in front is what gets stored.
constexpr const char* ResampleRates[] = {"16000 Hz", "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz", "48000 Hz"};
// An item of the quality list, which falls in steps of ten from 100% at item 0; a larger item
// therefore means lower quality.
constexpr int AdaptiveMaxQuality = 4;   // "VBR 60%"
constexpr int AdaptiveMinMaxKbps = 192;
// Has to be one of ZodRates, because FillZodPage uses the result of this search without a further
// test.
constexpr int ZodDefaultKbps = 160;

// The number an entry such as "128 kbps" or "44100 Hz" begins with; 0 for none.
int LeadingNumber(const QString& aText) { return aText.section(u' ', 0, 0).toInt(); }

// Must give exactly the spelling of the MP3Rates entries, since it is used to search the lists.
QString Kbps(int aKbps) { return QString::number(aKbps) + QStringLiteral(" kbps"); }

// Sets a control from the settings without running its handler.
template <class TControl, class TSet>
void Quietly(TControl* aControl, TSet aSet)
{
    // The blocker puts the earlier signal state back when the function ends. What the handler
    // would have done is left out, so a caller that needs it has to call the handler itself.
    const QSignalBlocker quiet(aControl);
    aSet(aControl);
}

QPushButton* AddEncoderButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QPushButton(QString::fromLatin1(aCaption), aParent), aName);
}

// The presets and the test button of a page, one below the other.
struct TColumnButton {
    // The address of the page's pointer that receives the new button.
    QPushButton** Button;
    const char* Name;
    const char* Caption;
};
// The order of the entries is the order on the page, from top to bottom. The layout is made
// without a parent; the caller hands it over with addLayout.
QVBoxLayout* ButtonColumn(QWidget* aParent, std::initializer_list<TColumnButton> aButtons)
{
    auto* column = new QVBoxLayout;
    for (const TColumnButton& b : aButtons) {
        *b.Button = AddEncoderButton(aParent, b.Name, b.Caption);
        column->addWidget(*b.Button);
    }
    return column;
}

QLabel* AddEncoderLabel(QWidget* aParent, const char* aName, const char* aCaption = "")
{
    return NamedComponent(new QLabel(QString::fromLatin1(aCaption), aParent), aName);
}

QCheckBox* AddEncoderCheckBox(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aParent), aName);
}

}   // namespace

// The tab pages must exist before the Build methods, which use them as parents. The text adapter
// is assigned last, so the Build methods cannot use texts.
TSetupEncoderPages::TSetupEncoderPages(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabAudioCodecs"));
    ui.pgcCodecs = NamedComponent(new QTabWidget(this), "pgcCodecs");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ui.pgcCodecs);
    ui.TabMP3 = NamedComponent(new QWidget(ui.pgcCodecs), "TabMP3");
    ui.TabExMp3 = NamedComponent(new QWidget(ui.pgcCodecs), "TabExMp3");
    ui.TabZOD = NamedComponent(new QWidget(ui.pgcCodecs), "TabZOD");
    ui.pgcCodecs->addTab(ui.TabMP3, QStringLiteral("Intern MP3 Encoder"));
    ui.pgcCodecs->addTab(ui.TabExMp3, QStringLiteral("Extern MP3 Encoder"));
    ui.pgcCodecs->addTab(ui.TabZOD, QStringLiteral("MORLANE Audio Compressor"));
    BuildMP3Page();
    BuildExMp3Page();
    BuildZodPage();
    ui.odlg = CreateTestFileDialog(this);
    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

// Fills the lists before connecting them, so no handler runs for the entries added here. The
// positions of the entries carry meaning, as they are stored in the copy or compared with
// constants.
void TSetupEncoderPages::BuildMP3Page()
{
    auto* grid = new QGridLayout(ui.TabMP3);
    ui.coboxMP3kbps = NamedComponent(new QComboBox(ui.TabMP3), "coboxMP3kbps");
    for (const char* rate : MP3Rates)
        ui.coboxMP3kbps->addItem(QString::fromLatin1(rate));
    ui.coboxMP3kbps->addItem(QStringLiteral("#VBR"));
    ui.lblMP3mono = AddEncoderLabel(ui.TabMP3, "lblMP3mono");
    ui.cbMP3crc = AddEncoderCheckBox(ui.TabMP3, "cbMP3crc", "#Crc");
    ui.cbMP3vbr = AddEncoderCheckBox(ui.TabMP3, "cbMP3vbr", "#VBR");
    grid->addWidget(ui.coboxMP3kbps, 0, 0);
    grid->addWidget(ui.lblMP3mono, 0, 1);
    grid->addWidget(ui.cbMP3crc, 1, 0);
    grid->addWidget(ui.cbMP3vbr, 1, 1);

    ui.mp3vbrPanel = NamedComponent(new QWidget(ui.TabMP3), "mp3vbrPanel");
    auto* vbr = new QGridLayout(ui.mp3vbrPanel);
    vbr->addWidget(AddEncoderLabel(ui.mp3vbrPanel, "lblMP3vbrQuality", "#VBRQuality"), 0, 0);
    ui.coboxMP3vbrQuality = NamedComponent(new QComboBox(ui.mp3vbrPanel), "coboxMP3vbrQuality");
    // Makes ten entries, from 100% at item 0 to 10% at item 9. The item, not the percentage, is
    // stored as VBRQuality, so 60% is stored as 4.
    for (int percent = 100; percent >= 10; percent -= 10)
        ui.coboxMP3vbrQuality->addItem(QStringLiteral("VBR %1%").arg(percent));
    vbr->addWidget(ui.coboxMP3vbrQuality, 0, 1);
    vbr->addWidget(AddEncoderLabel(ui.mp3vbrPanel, "lblMP3vbrMaxBitrate", "#BitrateMax"), 1, 0);
    ui.coboxMP3vbrMaxBitrate = NamedComponent(new QComboBox(ui.mp3vbrPanel), "coboxMP3vbrMaxBitrate");
    for (const char* rate : MP3Rates)
        ui.coboxMP3vbrMaxBitrate->addItem(QString::fromLatin1(rate));
    vbr->addWidget(ui.coboxMP3vbrMaxBitrate, 1, 1);
    grid->addWidget(ui.mp3vbrPanel, 2, 0, 1, 2);

    ui.MP3QualityLabel = AddEncoderLabel(ui.TabMP3, "MP3QualityLabel", "#Quality");
    ui.coboxMP3quality = NamedComponent(new QComboBox(ui.TabMP3), "coboxMP3quality");
    // The item is stored as Quality: 0 normal, 1 low, 2 high, 3 best. The entries cannot be sorted
    // without changing the meaning of stored settings.
    ui.coboxMP3quality->addItems({QStringLiteral("#mp3NormalQuality"), QStringLiteral("#mp3LowQuality"),
                                  QStringLiteral("#mp3HighQuality"), QStringLiteral("#mp3BestQuality")});
    ui.MP3ResampleLabel = AddEncoderLabel(ui.TabMP3, "MP3ResampleLabel", "#Frequency");
    ui.coboxMP3resample = NamedComponent(new QComboBox(ui.TabMP3), "coboxMP3resample");
    ui.coboxMP3resample->addItem(QStringLiteral("#Automatic"));
    for (const char* rate : ResampleRates)
        ui.coboxMP3resample->addItem(QString::fromLatin1(rate));
    ui.cbMP3jointstereo = AddEncoderCheckBox(ui.TabMP3, "cbMP3jointstereo", "#jointstereo");
    grid->addWidget(ui.MP3QualityLabel, 3, 0);
    grid->addWidget(ui.coboxMP3quality, 3, 1);
    grid->addWidget(ui.MP3ResampleLabel, 4, 0);
    grid->addWidget(ui.coboxMP3resample, 4, 1);
    grid->addWidget(ui.cbMP3jointstereo, 5, 0);

    grid->addLayout(ButtonColumn(ui.TabMP3, {{&ui.BtnMP3studio, "BtnMP3studio", "#StudioQuality"},
                                             {&ui.BtnMP3high, "BtnMP3high", "#HighQuality"},
                                             {&ui.BtnMP3medium, "BtnMP3medium", "#MediumQuality"},
                                             {&ui.BtnMP3low, "BtnMP3low", "#GoodCompression"},
                                             {&ui.BtnMP3adaptive, "BtnMP3adaptive", "#AdaptiveQuality"},
                                             {&ui.BtnMP3test, "BtnMP3test", "&Test"}}),
                    0, 2, 6, 1);

    ui.lblMP3light = AddEncoderLabel(ui.TabMP3, "lblMP3light");
    ui.lblMP3light->setWordWrap(true);
    ui.MP3DLLVersion1 = AddEncoderLabel(ui.TabMP3, "MP3DLLVersion1");
    ui.MP3DLLVersion2 = AddEncoderLabel(ui.TabMP3, "MP3DLLVersion2");
    ui.MP3DLLVersion3 = AddEncoderLabel(ui.TabMP3, "MP3DLLVersion3");
    ui.MP3BladeWarning = AddEncoderLabel(ui.TabMP3, "MP3BladeWarning", "#MP3BladeWarning");
    ui.MP3BladeWarning->hide();
    // The button column spans rows 0 to 5; the five labels take rows 6 to 10, and the stretch lies
    // in row 11 below them.
    int row = 6;
    for (QLabel* l : {ui.lblMP3light, ui.MP3DLLVersion1, ui.MP3DLLVersion2, ui.MP3DLLVersion3, ui.MP3BladeWarning})
        grid->addWidget(l, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    // Wraps a handler without parameters so that it runs only after Fill is done. Index signals
    // also come from changes made in code, whereas the clicked signals below come from the user
    // and are connected without this guard.
    const auto whenLoaded = [this](void (TSetupEncoderPages::*aHandler)()) {
        return [this, aHandler] {
            if (loaded)
                (this->*aHandler)();
        };
    };
    connect(ui.coboxMP3kbps, &QComboBox::currentIndexChanged, this,
            whenLoaded(&TSetupEncoderPages::coboxMP3kbpsChange));
    connect(ui.cbMP3vbr, &QCheckBox::clicked, this, &TSetupEncoderPages::cbMP3vbrClick);
    connect(ui.cbMP3crc, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Encoder.CRC = aOn; });
    connect(ui.cbMP3jointstereo, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Encoder.JointStereo = aOn; });
    connect(ui.coboxMP3vbrQuality, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        if (loaded && aIndex >= 0)
            cfg.MP3Encoder.VBRQuality = aIndex;
    });
    // Stores the rate itself, read from the entry's text: "192 kbps" gives 192.
    connect(ui.coboxMP3vbrMaxBitrate, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        if (loaded && aIndex >= 0)
            cfg.MP3Encoder.VBRMaxkbps = LeadingNumber(ui.coboxMP3vbrMaxBitrate->itemText(aIndex));
    });
    connect(ui.coboxMP3quality, &QComboBox::currentIndexChanged, this,
            whenLoaded(&TSetupEncoderPages::coboxMP3qualityChange));
    connect(ui.coboxMP3resample, &QComboBox::currentIndexChanged, this,
            whenLoaded(&TSetupEncoderPages::coboxMP3resampleChange));
    // Each preset text must equal an entry of MP3Rates; one that is not found would select
    // nothing, and coboxMP3kbpsChange would return without storing a rate.
    connect(ui.BtnMP3studio, &QPushButton::clicked, this, [this] { SelectMP3Preset("320 kbps"); });
    connect(ui.BtnMP3high, &QPushButton::clicked, this, [this] { SelectMP3Preset("256 kbps"); });
    connect(ui.BtnMP3medium, &QPushButton::clicked, this, [this] { SelectMP3Preset("192 kbps"); });
    connect(ui.BtnMP3low, &QPushButton::clicked, this, [this] { SelectMP3Preset("128 kbps"); });
    connect(ui.BtnMP3adaptive, &QPushButton::clicked, this, &TSetupEncoderPages::BtnMP3adaptiveClick);
    connect(ui.BtnMP3test, &QPushButton::clicked, this, &TSetupEncoderPages::BtnMP3testClick);
}

// Lays out the tab from top to bottom with one running row number, which both helper lambdas
// advance by reference: notes 1 to 4, the edits, notes 5 to 8, then the boxes and buttons.
void TSetupEncoderPages::BuildExMp3Page()
{
    auto* grid = new QGridLayout(ui.TabExMp3);
    int row = 0;
    // The notes name placeholders in angle brackets: plain text, never taken for markup.
    const auto addInfo = [&](int aNumber) {
        const QByteArray name = QStringLiteral("lblExMP3info%1").arg(aNumber).toLatin1();
        const QByteArray caption = QStringLiteral("#ExMP3info%1").arg(aNumber).toLatin1();
        QLabel* info = AddEncoderLabel(ui.TabExMp3, name.constData(), caption.constData());
        info->setTextFormat(Qt::PlainText);
        info->setWordWrap(true);
        grid->addWidget(info, row++, 0, 1, 3);
    };
    for (int i = 1; i <= 4; ++i)
        addInfo(i);
    // Ties an edit to one text field of the external encoder's record. The signal also fires for
    // setText in code, and the file dialog and the wizard rely on that to store their results;
    // Fill is kept out by loaded. The handler copies aField, since it lives longer than this call.
    const auto addEdit = [&](const char* aName, const char* aCaption, std::string TCfgMP3Extern::*aField) {
        grid->addWidget(AddEncoderLabel(ui.TabExMp3, (std::string("lbl") + aName).c_str(), aCaption), row, 0);
        auto* edit = NamedComponent(new QLineEdit(ui.TabExMp3), aName);
        grid->addWidget(edit, row++, 1);
        connect(edit, &QLineEdit::textChanged, this, [this, aField](const QString& aText) {
            if (loaded)
                cfg.MP3Extern.*aField = aText.toStdString();
        });
        return edit;
    };
    ui.edExMp3FileName = addEdit("edExMp3FileName", "#ExMP3FileName", &TCfgMP3Extern::FileName);
    ui.BtnExMp3 = AddEncoderButton(ui.TabExMp3, "BtnExMp3", "...");
    // addEdit has already moved on to the next row, so the button goes into the row before, beside
    // the file name.
    grid->addWidget(ui.BtnExMp3, row - 1, 2);
    ui.edExMP3ParamsMono = addEdit("edExMP3ParamsMono", "#ExMP3ParamsMono", &TCfgMP3Extern::MonoParams);
    ui.edExMP3ParamsStereo = addEdit("edExMP3ParamsStereo", "#ExMP3ParamsStereo", &TCfgMP3Extern::StereoParams);
    ui.edExMP3ParamsSongInfo = addEdit("edExMP3ParamsSongInfo", "#ExMP3ParamsSongInfo", &TCfgMP3Extern::SongInfoParams);
    ui.edExMP3ParamsOptions = addEdit("edExMP3ParamsOptions", "#ExMP3ParamsOptions", &TCfgMP3Extern::OptionParams);
    for (int i = 5; i <= 8; ++i)
        addInfo(i);
    ui.cbExMP3Visible = AddEncoderCheckBox(ui.TabExMp3, "cbExMP3Visible", "#cbExMP3Visible");
    ui.cbExMP3AsDefault = AddEncoderCheckBox(ui.TabExMp3, "cbExMP3AsDefault", "#cbExMP3AsDefault");
    grid->addWidget(ui.cbExMP3Visible, row++, 0, 1, 2);
    grid->addWidget(ui.cbExMP3AsDefault, row++, 0, 1, 2);
    ui.BtnDefExMP3 = AddEncoderButton(ui.TabExMp3, "BtnDefExMP3", "#Default");
    ui.BtnExMP3Wizard = AddEncoderButton(ui.TabExMp3, "BtnExMP3Wizard", "#Wizard");
    grid->addWidget(ui.BtnDefExMP3, row, 0);
    grid->addWidget(ui.BtnExMP3Wizard, row++, 1);
    grid->setRowStretch(row, 1);

    ui.dlgExMp3 = NamedComponent(new QFileDialog(this), "dlgExMp3");
    ui.dlgExMp3->setOption(QFileDialog::DontUseNativeDialog);
    ui.dlgExMp3->setFileMode(QFileDialog::ExistingFile);
    // A program is known by its execute permission, not by a name pattern.
    ui.dlgExMp3->setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);

    connect(ui.cbExMP3Visible, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Extern.Visible = aOn; });
    connect(ui.cbExMP3AsDefault, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Extern.Default = aOn; });
    connect(ui.BtnExMp3, &QPushButton::clicked, this, &TSetupEncoderPages::BtnExMp3Click);
    connect(ui.BtnDefExMP3, &QPushButton::clicked, this, &TSetupEncoderPages::BtnDefExMP3Click);
    connect(ui.BtnExMP3Wizard, &QPushButton::clicked, this, &TSetupEncoderPages::BtnExMP3WizardClick);
}

// Builds the rate buttons from ZodRates and gives each its index as id, so that rgUACkbpsClick can
// go straight from the checked id to the rate.
void TSetupEncoderPages::BuildZodPage()
{
    auto* grid = new QGridLayout(ui.TabZOD);
    ui.rgUACkbps = NamedComponent(new QGroupBox(QStringLiteral("kbps"), ui.TabZOD), "rgUACkbps");
    ui.rgUACkbpsItems = new QButtonGroup(ui.rgUACkbps);
    auto* rates = new QGridLayout(ui.rgUACkbps);
    for (int i = 0; i < int(std::size(ZodRates)); ++i) {
        auto* item = new QRadioButton(QString::number(ZodRates[i]), ui.rgUACkbps);
        item->setObjectName(QStringLiteral("rgUACkbps%1").arg(ZodRates[i]));
        ui.rgUACkbpsItems->addButton(item, i);
        // Five buttons to a column: index 7 lands in row 2 of column 1.
        rates->addWidget(item, i % 5, i / 5);
    }
    grid->addWidget(ui.rgUACkbps, 0, 0, 4, 1);
    ui.lblUACmono = AddEncoderLabel(ui.TabZOD, "lblUACmono");
    ui.cbUACvbr = AddEncoderCheckBox(ui.TabZOD, "cbUACvbr", "#VBR");
    ui.cbUACfull = AddEncoderCheckBox(ui.TabZOD, "cbUACfull", "#FullRate");
    grid->addWidget(ui.lblUACmono, 4, 0);
    grid->addWidget(ui.cbUACvbr, 0, 1);
    grid->addWidget(ui.cbUACfull, 1, 1);
    auto* lowpass = new QHBoxLayout;
    lowpass->addWidget(AddEncoderLabel(ui.TabZOD, "lblUAClowpass", "#Lowpass"));
    ui.sedUAClowpass = NamedComponent(new TVclxSpinEdit(ui.TabZOD), "sedUAClowpass");
    // Up to half the highest rate the codec writes: the cut-offs of the top bit rates lie above
    // 22,050 Hz and code more bands at 48,000 Hz.
    ui.sedUAClowpass->SetMinValue(3000);
    ui.sedUAClowpass->SetMaxValue(24000);
    ui.sedUAClowpass->SetIncrement(1000);
    // Matches the automatic box, which starts ticked. Fill does not set that tick from the copy;
    // it stays as the user left it.
    ui.sedUAClowpass->setEnabled(false);
    lowpass->addWidget(ui.sedUAClowpass);
    lowpass->addWidget(AddEncoderLabel(ui.TabZOD, "lblUAClowpassHz", "Hz"));
    ui.cbZODLowpassAuto = AddEncoderCheckBox(ui.TabZOD, "cbZODLowpassAuto", "#Automatic");
    ui.cbZODLowpassAuto->setChecked(true);
    lowpass->addWidget(ui.cbZODLowpassAuto);
    grid->addLayout(lowpass, 2, 1);

    grid->addLayout(ButtonColumn(ui.TabZOD, {{&ui.BtnUACstudio, "BtnUACstudio", "#StudioQuality"},
                                             {&ui.BtnUAChigh, "BtnUAChigh", "#HighQuality"},
                                             {&ui.BtnUACmedium, "BtnUACmedium", "#MediumQuality"},
                                             {&ui.BtnUACadaptive, "BtnUACadaptive", "#AdaptiveQuality"},
                                             {&ui.BtnUAClow, "BtnUAClow", "#GoodCompression"},
                                             {&ui.BtnUACtest, "BtnUACtest", "&Test"}}),
                    0, 2, 5, 1);
    grid->setRowStretch(5, 1);

    connect(ui.rgUACkbpsItems, &QButtonGroup::idClicked, this, &TSetupEncoderPages::rgUACkbpsClick);
    connect(ui.cbUACvbr, &QCheckBox::clicked, this, &TSetupEncoderPages::cbUACvbrClick);
    connect(ui.cbUACfull, &QCheckBox::clicked, this, &TSetupEncoderPages::cbUACfullClick);
    connect(ui.cbZODLowpassAuto, &QCheckBox::clicked, this, &TSetupEncoderPages::cbZODLowpassAutoClick);
    // A text that is incomplete or outside 3000 to 24000 is not stored; the copy keeps the last
    // valid cut-off.
    connect(ui.sedUAClowpass, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && ui.sedUAClowpass->IsValueValid())
            cfg.Lowpass = ui.sedUAClowpass->Value();
    });
    // The rates named here must be listed in ZodRates, because SelectZodPreset turns them into a
    // button index without testing the search result.
    connect(ui.BtnUACstudio, &QPushButton::clicked, this, [this] { SelectZodPreset(320, false); });
    connect(ui.BtnUAChigh, &QPushButton::clicked, this, [this] { SelectZodPreset(256, false); });
    connect(ui.BtnUACmedium, &QPushButton::clicked, this, [this] { SelectZodPreset(192, false); });
    connect(ui.BtnUACadaptive, &QPushButton::clicked, this, [this] { SelectZodPreset(256, true); });
    connect(ui.BtnUAClow, &QPushButton::clicked, this, [this] { SelectZodPreset(128, false); });
    connect(ui.BtnUACtest, &QPushButton::clicked, this, &TSetupEncoderPages::BtnZODTestClick);
}

// The tabs are filled before the library is looked at: ShowEncoderLibrary reads the VBR tick to
// decide on the panel, and ShowEncoderMissing has to hide what the filling may have shown.
void TSetupEncoderPages::Fill()
{
    loaded = false;
    FillMP3Page();
    FillExMp3Page();
    FillZodPage();
    // Kept for Closing, which loads this kind again. 0 stands for no library.
    libraryKind = GetMP3EncoderDllType();
    if (libraryKind == 0)
        ShowEncoderMissing();
    else
        ShowEncoderLibrary();
    loaded = true;
}

void TSetupEncoderPages::Closing() { LoadMP3EncoderDll(libraryKind); }

// ---- MP3 encoder library ------------------------------------------------------------------------

void TSetupEncoderPages::FillMP3Page()
{
    // A reference to the live copy, not a snapshot: coboxMP3kbpsChange below writes kbps and VBR
    // into the same record, and the lines after it read the result.
    const TCfgMP3Encoder& m = cfg.MP3Encoder;
    // rememberedKbps is the fixed rate the list returns to when VBR is switched off. It holds an
    // item of a fixed rate or -1, not the VBR entry, which would leave no way back.
    rememberedKbps = ui.coboxMP3kbps->findText(Kbps(m.kbps), Qt::MatchExactly);
    if (rememberedKbps == VbrEntry)
        rememberedKbps = -1;
    // VBR goes first, then the stored rate, then 192. Example: a stored 100 without VBR is not in
    // the list, so item 6 is shown, and the handler called below stores 192 and remembers item 6.
    const int shown = m.VBR ? VbrEntry : rememberedKbps >= 0 ? rememberedKbps : ui.coboxMP3kbps->findText(Kbps(192));
    Quietly(ui.coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(shown); });
    coboxMP3kbpsChange();
    // This only selects what is shown: a maximum that is not in the list appears as 320 kbps, and
    // the copy is not written here.
    const int maxEntry = ui.coboxMP3vbrMaxBitrate->findText(Kbps(m.VBRMaxkbps), Qt::MatchExactly);
    Quietly(ui.coboxMP3vbrMaxBitrate,
            [&](QComboBox* c) { c->setCurrentIndex(maxEntry >= 0 ? maxEntry : c->findText(Kbps(320))); });
    // The list has entries for 0 to 3 only; for a higher stored value both the list and the copy
    // are left as they are.
    if (m.Quality <= 3) {
        rememberedQuality = m.Quality;
        Quietly(ui.coboxMP3quality, [&](QComboBox* c) { c->setCurrentIndex(m.Quality); });
    }
    const int resample =
        m.AutoFrequency
            ? 0
            : ui.coboxMP3resample->findText(QStringLiteral("%1 Hz").arg(m.ResampleFrequency), Qt::MatchExactly);
    // An unlisted frequency gives -1, which is raised to item 0 and so shown as automatic.
    Quietly(ui.coboxMP3resample, [&](QComboBox* c) { c->setCurrentIndex(std::max(resample, 0)); });
    Quietly(ui.cbMP3crc, [&](QCheckBox* c) { c->setChecked(m.CRC); });
    Quietly(ui.cbMP3vbr, [&](QCheckBox* c) { c->setChecked(m.VBR); });
    Quietly(ui.cbMP3jointstereo, [&](QCheckBox* c) { c->setChecked(m.JointStereo); });
    // Keeps the item within the ten entries: a stored 12 shows the last one, 10%.
    Quietly(ui.coboxMP3vbrQuality, [&](QComboBox* c) { c->setCurrentIndex(std::clamp(m.VBRQuality, 0, 9)); });
    ui.lblMP3light->hide();
}

// Enables the controls that work with any library found, and shows quality, VBR, joint stereo and
// resampling only for kind 1. Enabling is needed because an earlier Fill may have run
// ShowEncoderMissing, which disables them.
void TSetupEncoderPages::ShowEncoderLibrary()
{
    const bool ours = libraryKind == 1;
    // The casts give the braced list one element type, without which the loop could not deduce it
    // from the different widget classes.
    for (QWidget* w : {static_cast<QWidget*>(ui.coboxMP3kbps), static_cast<QWidget*>(ui.cbMP3crc),
                       static_cast<QWidget*>(ui.BtnMP3studio), static_cast<QWidget*>(ui.BtnMP3high),
                       static_cast<QWidget*>(ui.BtnMP3medium), static_cast<QWidget*>(ui.BtnMP3low),
                       static_cast<QWidget*>(ui.BtnMP3test)})
        w->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(ui.MP3QualityLabel), static_cast<QWidget*>(ui.coboxMP3quality),
                       static_cast<QWidget*>(ui.cbMP3vbr), static_cast<QWidget*>(ui.BtnMP3adaptive),
                       static_cast<QWidget*>(ui.cbMP3jointstereo), static_cast<QWidget*>(ui.MP3ResampleLabel),
                       static_cast<QWidget*>(ui.coboxMP3resample)})
        w->setVisible(ours);
    // The panel depends on two things, the library kind and the tick; either one missing hides it,
    // while the tick itself is left as it is.
    ui.mp3vbrPanel->setVisible(ours && ui.cbMP3vbr->isChecked());
    const TMP3EncoderLibraryInfo info = MP3EncoderLibraryInfo();
    TBeVersion version;
    if (const TMP3EncoderEntryPoints entry = MP3EncoderEntryPoints(); entry.beVersion)
        entry.beVersion(&version);
    ui.MP3DLLVersion1->setText(QStringLiteral("%1 %2.%3")
                                   .arg(QString::fromStdString(info.Library))
                                   .arg(version.DLLMajorVersion)
                                   .arg(version.DLLMinorVersion));
    // The library names no build date: its version text stands alone.
    ui.MP3DLLVersion2->setText(QStringLiteral("Version ") + QString::fromStdString(info.Version));
    ui.MP3DLLVersion3->setText(QString::fromStdString(info.HomePage));
    for (QLabel* l : {ui.MP3DLLVersion1, ui.MP3DLLVersion2, ui.MP3DLLVersion3})
        l->show();
}

// Shows the reason in place of the library's version and disables the rate, checksum, preset and
// test controls. The stored MP3 settings are not changed here.
void TSetupEncoderPages::ShowEncoderMissing()
{
    ui.lblMP3light->setText(texts->Text("ErrMP3DLLNotAvailable") + QStringLiteral("\n") +
                            QString::fromStdString(MP3EncoderDllError()));
    ui.lblMP3light->show();
    for (QWidget* w : {static_cast<QWidget*>(ui.coboxMP3kbps), static_cast<QWidget*>(ui.cbMP3crc),
                       static_cast<QWidget*>(ui.BtnMP3studio), static_cast<QWidget*>(ui.BtnMP3high),
                       static_cast<QWidget*>(ui.BtnMP3medium), static_cast<QWidget*>(ui.BtnMP3low),
                       static_cast<QWidget*>(ui.BtnMP3test)})
        w->setEnabled(false);
    // Hiding the VBR box also has an effect later on: cbMP3vbrClick tests whether it is hidden and
    // then keeps the panel closed, even with a ticked box.
    for (QWidget* w : {static_cast<QWidget*>(ui.cbMP3vbr), ui.mp3vbrPanel, static_cast<QWidget*>(ui.BtnMP3adaptive),
                       static_cast<QWidget*>(ui.MP3BladeWarning)})
        w->hide();
    for (QLabel* l : {ui.MP3DLLVersion1, ui.MP3DLLVersion2, ui.MP3DLLVersion3})
        l->clear();
}

// Brings the VBR box, the mono label and the copy in line with the entry in the rate list. It is
// called by the list's signal and directly after silent changes; without a selection it does
// nothing.
void TSetupEncoderPages::coboxMP3kbpsChange()
{
    const int entry = ui.coboxMP3kbps->currentIndex();
    if (entry < 0)
        return;
    if (entry != VbrEntry) {
        // Must come before cbMP3vbrClick, which sets the list back to rememberedKbps. Picking "256
        // kbps" remembers item 8, clears VBR, leaves the list at item 8, stores 256 and shows
        // "mono = 128 kbps". Remembered later, the list would jump back to the previous rate.
        rememberedKbps = entry;
        Quietly(ui.cbMP3vbr, [](QCheckBox* c) { c->setChecked(false); });
        cbMP3vbrClick();
        cfg.MP3Encoder.kbps = LeadingNumber(ui.coboxMP3kbps->itemText(entry));
        ui.lblMP3mono->setText(QStringLiteral("mono = ") + Kbps(cfg.MP3Encoder.kbps / 2));
    } else {
        // The copy's kbps is not touched here, so the last fixed rate stays stored beside the VBR
        // switch.
        Quietly(ui.cbMP3vbr, [](QCheckBox* c) { c->setChecked(true); });
        cbMP3vbrClick();
        ui.lblMP3mono->setText(QStringLiteral("mono = ") + ui.coboxMP3kbps->itemText(VbrEntry));
    }
}

// The opposite direction of coboxMP3kbpsChange: the box decides, and the list follows, to the VBR
// entry or back to the remembered rate. The list is set silently, otherwise the two handlers would
// call each other.
void TSetupEncoderPages::cbMP3vbrClick()
{
    const bool on = ui.cbMP3vbr->isChecked();
    cfg.MP3Encoder.VBR = on;
    // isHidden asks whether the box itself was hidden. isVisible would also be false while the
    // dialog or the tab is not on screen, as can be the case during Fill, and the panel would stay
    // closed.
    ui.mp3vbrPanel->setVisible(!ui.cbMP3vbr->isHidden() && on);
    Quietly(ui.coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(on ? VbrEntry : rememberedKbps); });
}

// Clears VBR first, which moves the list to the remembered rate, and then selects the preset. The
// direct call at the end stores and remembers the new rate, because the selection was made
// silently.
void TSetupEncoderPages::SelectMP3Preset(const char* aEntry)
{
    Quietly(ui.cbMP3vbr, [](QCheckBox* c) { c->setChecked(false); });
    cbMP3vbrClick();
    Quietly(ui.coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(c->findText(QString::fromLatin1(aEntry))); });
    coboxMP3kbpsChange();
}

// Switches to VBR and raises settings that lie below the preset's minimum; better ones are kept.
// The second call finds the list at the VBR entry and updates the mono label.
void TSetupEncoderPages::BtnMP3adaptiveClick()
{
    Quietly(ui.cbMP3vbr, [](QCheckBox* c) { c->setChecked(true); });
    cbMP3vbrClick();
    coboxMP3kbpsChange();
    // These two selections are deliberately not silent, because the lists' own handlers store the
    // new values. Quality item 7 (30%) becomes item 4 (60%), while item 2 (80%) stays; a maximum
    // of 128 kbps becomes 192, while 256 stays.
    if (ui.coboxMP3vbrQuality->currentIndex() > AdaptiveMaxQuality)
        ui.coboxMP3vbrQuality->setCurrentIndex(AdaptiveMaxQuality);
    if (LeadingNumber(ui.coboxMP3vbrMaxBitrate->currentText()) < AdaptiveMinMaxKbps)
        ui.coboxMP3vbrMaxBitrate->setCurrentIndex(ui.coboxMP3vbrMaxBitrate->findText(Kbps(AdaptiveMinMaxKbps)));
}

// A disabled list or one without a selection changes neither the remembered quality nor the copy.
void TSetupEncoderPages::coboxMP3qualityChange()
{
    const int entry = ui.coboxMP3quality->currentIndex();
    if (!ui.coboxMP3quality->isEnabled() || entry < 0)
        return;
    rememberedQuality = entry;
    cfg.MP3Encoder.Quality = uint8_t(entry);
}

void TSetupEncoderPages::coboxMP3resampleChange()
{
    const int entry = ui.coboxMP3resample->currentIndex();
    // Item 0 and no selection both mean automatic and store the frequency 0; item 5 stores 44100
    // and clears the automatic flag.
    cfg.MP3Encoder.AutoFrequency = entry <= 0;
    cfg.MP3Encoder.ResampleFrequency = entry <= 0 ? 0 : LeadingNumber(ui.coboxMP3resample->itemText(entry));
}

// Returns the known sample when it still exists as a file, and asks for one otherwise. A chosen
// file is remembered, so the next test on either tab starts without asking. Cancelling returns an
// empty text and leaves the remembered name alone; the callers then stop.
std::string TSetupEncoderPages::GetSampleFile()
{
    if (QFileInfo(QString::fromStdString(documentFileName)).isFile())
        return documentFileName;
    const std::string chosen = AskTestFile(ui.odlg, cfg.PathLoad);
    if (!chosen.empty())
        documentFileName = chosen;
    return chosen;
}

// Runs the test with the encoder settings from the copy, so changes can be heard before the dialog
// is confirmed. The form opens 8 pixels to the right of the button and is prepared completely
// before exec.
void TSetupEncoderPages::BtnMP3testClick()
{
    const std::string sample = GetSampleFile();
    if (sample.empty())
        return;
    TArvSetupMP3TestForm form(window());
    PlaceWindowOnScreen(form, ui.BtnMP3test->mapToGlobal(QPoint(ui.BtnMP3test->width() + 8, 0)));
    form.SetDevNr(cfg.PlaybackDevice);
    form.SetupTest(sample, cfg.MP3Encoder);
    form.exec();
}

// ---- External encoder program -------------------------------------------------------------------

void TSetupEncoderPages::FillExMp3Page()
{
    ShowExternParams();
    Quietly(ui.cbExMP3Visible, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Visible); });
    Quietly(ui.cbExMP3AsDefault, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Default); });
}

// Shows the five texts of the record without sending textChanged. BtnDefExMP3Click calls it when
// loaded is already true, so the guard in the edit's handler alone would not keep it quiet.
void TSetupEncoderPages::ShowExternParams()
{
    const TCfgMP3Extern& e = cfg.MP3Extern;
    const auto show = [](QLineEdit* aEdit, const std::string& aText) {
        Quietly(aEdit, [&](QLineEdit* c) { c->setText(QString::fromStdString(aText)); });
    };
    show(ui.edExMp3FileName, e.FileName);
    show(ui.edExMP3ParamsMono, e.MonoParams);
    show(ui.edExMP3ParamsStereo, e.StereoParams);
    show(ui.edExMP3ParamsSongInfo, e.SongInfoParams);
    show(ui.edExMP3ParamsOptions, e.OptionParams);
}

// Opens the file dialog in the folder of the current program: "/usr/bin/enc" gives "/usr/bin". An
// empty name, or a bare name that is not found in PATH, leaves the current folder.
void TSetupEncoderPages::BtnExMp3Click()
{
    const QString program = ui.edExMp3FileName->text();
    QString folder = QDir::currentPath();
    if (!program.isEmpty()) {
        // A bare name is the program the encoder run finds through PATH.
        const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            folder = QFileInfo(found).absolutePath();
    }
    ui.dlgExMp3->setWindowTitle(texts->Text("dlgTitleSearchPathExMP3"));
    ui.dlgExMp3->setDirectory(folder);
    // The chosen path is set with signals on, since the edit's textChanged handler is what stores
    // it in the copy.
    if (ui.dlgExMp3->exec() == QDialog::Accepted && !ui.dlgExMp3->selectedFiles().isEmpty())
        ui.edExMp3FileName->setText(ui.dlgExMp3->selectedFiles().constFirst());
}

void TSetupEncoderPages::BtnDefExMP3Click()
{
    // Read before the defaults overwrite the record. A name that points to an existing file is put
    // back afterwards, so only the parameters and switches are reset for a program already chosen.
    const QString current = ui.edExMp3FileName->text();
    SetMP3ExternDefaults(cfg.MP3Extern);
    if (QFileInfo(current).isFile())
        cfg.MP3Extern.FileName = current.toStdString();
    ShowExternParams();
    Quietly(ui.cbExMP3Visible, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Visible); });
    Quietly(ui.cbExMP3AsDefault, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Default); });
}

// Hands the four parameter texts to the wizard and takes them back only when it is accepted; the
// program name is not part of it. The setText calls send textChanged, which stores each text in
// the copy.
void TSetupEncoderPages::BtnExMP3WizardClick()
{
    TArvSetupLameExeForm form(window());
    form.SetLanguage(GetAppLanguage());
    form.SetCmdLineMono(ui.edExMP3ParamsMono->text().toStdString());
    form.SetCmdLineStereo(ui.edExMP3ParamsStereo->text().toStdString());
    form.SetCmdLineID3(ui.edExMP3ParamsSongInfo->text().toStdString());
    form.SetCmdLineOptions(ui.edExMP3ParamsOptions->text().toStdString());
    if (form.exec() != QDialog::Accepted)
        return;
    ui.edExMP3ParamsMono->setText(QString::fromStdString(form.CmdLineMono()));
    ui.edExMP3ParamsStereo->setText(QString::fromStdString(form.CmdLineStereo()));
    ui.edExMP3ParamsSongInfo->setText(QString::fromStdString(form.CmdLineID3()));
    ui.edExMP3ParamsOptions->setText(QString::fromStdString(form.CmdLineOptions()));
}

// ---- ZOD codec ----------------------------------------------------------------------------------

void TSetupEncoderPages::FillZodPage()
{
    // Looks for the stored rate among the buttons: an unlisted 100 falls back to 160, and the call
    // of rgUACkbpsClick below then stores 160 in the copy.
    const int* rate = std::find(std::begin(ZodRates), std::end(ZodRates), cfg.kbps);
    if (rate == std::end(ZodRates))
        rate = std::find(std::begin(ZodRates), std::end(ZodRates), ZodDefaultKbps);
    Quietly(ui.rgUACkbpsItems, [&](QButtonGroup* g) { g->button(int(rate - std::begin(ZodRates)))->setChecked(true); });
    rgUACkbpsClick();
    // Both boxes are set before either handler runs. Each handler writes its own box into the copy
    // and reads both to enable the rates, so a box still showing an old state would give a wrong
    // result.
    Quietly(ui.cbUACvbr, [&](QCheckBox* c) { c->setChecked(cfg.VBR); });
    Quietly(ui.cbUACfull, [&](QCheckBox* c) { c->setChecked(cfg.FullRate); });
    cbUACfullClick();
    cbUACvbrClick();
    // While the automatic box is ticked, rgUACkbpsClick has already replaced the stored cut-off
    // with the one for the bit rate, and this shows that value; otherwise it shows the stored one.
    Quietly(ui.sedUAClowpass, [&](TVclxSpinEdit* c) { c->SetValue(cfg.Lowpass); });
    ui.sedUAClowpass->setEnabled(!ui.cbZODLowpassAuto->isChecked());
}

// Takes the checked button rather than the signal's id, so it can also be called directly after a
// silent change. 192 stores 192 and shows "mono = 96 kbps".
void TSetupEncoderPages::rgUACkbpsClick()
{
    const int entry = ui.rgUACkbpsItems->checkedId();
    if (entry < 0)
        return;
    cfg.kbps = ZodRates[entry];
    ui.lblUACmono->setText(QStringLiteral("mono = ") + Kbps(cfg.kbps / 2));
    // With the automatic box ticked the cut-off follows the bit rate, in the copy and in the edit;
    // unticked, a value set by hand survives a change of rate.
    if (ui.cbZODLowpassAuto->isChecked()) {
        cfg.Lowpass = ZodLowpassForBitrate(cfg.kbps, true);
        Quietly(ui.sedUAClowpass, [&](TVclxSpinEdit* c) { c->SetValue(cfg.Lowpass); });
    }
}

void TSetupEncoderPages::cbUACvbrClick()
{
    cfg.VBR = ui.cbUACvbr->isChecked();
    // A fixed rate can be chosen only when neither VBR nor full rate is on; cbUACfullClick applies
    // the same rule, and the two must stay alike.
    ui.rgUACkbps->setEnabled(!ui.cbUACvbr->isChecked() && !ui.cbUACfull->isChecked());
}

// Full rate overrides the other choices in the display: it disables the VBR box and the rates but
// keeps their state, so unticking it brings the earlier selection back.
void TSetupEncoderPages::cbUACfullClick()
{
    cfg.FullRate = ui.cbUACfull->isChecked();
    ui.cbUACvbr->setEnabled(!ui.cbUACfull->isChecked());
    ui.rgUACkbps->setEnabled(!ui.cbUACvbr->isChecked() && !ui.cbUACfull->isChecked());
}

// Ticking closes the edit and calculates the cut-off anew through rgUACkbpsClick. Unticking only
// opens the edit, which starts from the value last calculated.
void TSetupEncoderPages::cbZODLowpassAutoClick()
{
    ui.sedUAClowpass->setEnabled(!ui.cbZODLowpassAuto->isChecked());
    if (ui.cbZODLowpassAuto->isChecked())
        rgUACkbpsClick();
}

// The automatic box is ticked first so that rgUACkbpsClick sets the cut-off that belongs to the
// new rate. VBR and full rate are both set before their handlers run. With 256 and VBR the rate
// buttons end up disabled, but 256 is still stored as kbps.
void TSetupEncoderPages::SelectZodPreset(int aKbps, bool aVBR)
{
    Quietly(ui.cbZODLowpassAuto, [](QCheckBox* c) { c->setChecked(true); });
    cbZODLowpassAutoClick();
    const int entry = int(std::find(std::begin(ZodRates), std::end(ZodRates), aKbps) - std::begin(ZodRates));
    Quietly(ui.rgUACkbpsItems, [&](QButtonGroup* g) { g->button(entry)->setChecked(true); });
    rgUACkbpsClick();
    Quietly(ui.cbUACvbr, [&](QCheckBox* c) { c->setChecked(aVBR); });
    Quietly(ui.cbUACfull, [](QCheckBox* c) { c->setChecked(false); });
    cbUACfullClick();
    cbUACvbrClick();
}

void TSetupEncoderPages::BtnZODTestClick()
{
    const std::string sample = GetSampleFile();
    if (sample.empty())
        return;
    TUAC_TestForm form(window());
    form.SetDevNr(cfg.PlaybackDevice);
    form.ApplyLanguage(GetAppLanguage());
    // An automatic cut-off is passed as -1 instead of the number in the copy. The device, the
    // driver kind and the codec settings come from the same copy, so unsaved choices take effect
    // in the test.
    form.SetupTest(sample, cfg.kbps, TWavIOFactoryType(cfg.DriverMode), cfg.FullRate, cfg.VBR,
                   ui.cbZODLowpassAuto->isChecked() ? -1 : cfg.Lowpass);
    form.exec();
}
