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

constexpr const char* MP3Rates[] = {"64 kbps",  "80 kbps",  "96 kbps",  "112 kbps", "128 kbps",
                                    "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
constexpr int VbrEntry = int(std::size(MP3Rates));   // "VBR", after the fixed rates
constexpr const char* ResampleRates[] = {"16000 Hz", "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz", "48000 Hz"};
constexpr int AdaptiveMaxQuality = 4;   // "VBR 60%"
constexpr int AdaptiveMinMaxKbps = 192;
constexpr int ZodDefaultKbps = 160;

// The number an entry such as "128 kbps" or "44100 Hz" begins with; 0 for none.
int LeadingNumber(const QString& aText) { return aText.section(u' ', 0, 0).toInt(); }

QString Kbps(int aKbps) { return QString::number(aKbps) + QStringLiteral(" kbps"); }

// Sets a control from the settings without running its handler.
template <class TControl, class TSet>
void Quietly(TControl* aControl, TSet aSet)
{
    const QSignalBlocker quiet(aControl);
    aSet(aControl);
}

QPushButton* AddEncoderButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QPushButton(QString::fromLatin1(aCaption), aParent), aName);
}

// The presets and the test button of a page, one below the other.
struct TColumnButton {
    QPushButton** Button;
    const char* Name;
    const char* Caption;
};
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

TSetupEncoderPages::TSetupEncoderPages(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabAudioCodecs"));
    pgcCodecs = NamedComponent(new QTabWidget(this), "pgcCodecs");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcCodecs);
    TabMP3 = NamedComponent(new QWidget(pgcCodecs), "TabMP3");
    TabExMp3 = NamedComponent(new QWidget(pgcCodecs), "TabExMp3");
    TabZOD = NamedComponent(new QWidget(pgcCodecs), "TabZOD");
    pgcCodecs->addTab(TabMP3, QStringLiteral("Intern MP3 Encoder"));
    pgcCodecs->addTab(TabExMp3, QStringLiteral("Extern MP3 Encoder"));
    pgcCodecs->addTab(TabZOD, QStringLiteral("MORLANE Audio Compressor"));
    BuildMP3Page();
    BuildExMp3Page();
    BuildZodPage();
    odlg = CreateTestFileDialog(this);
    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

void TSetupEncoderPages::BuildMP3Page()
{
    auto* grid = new QGridLayout(TabMP3);
    coboxMP3kbps = NamedComponent(new QComboBox(TabMP3), "coboxMP3kbps");
    for (const char* rate : MP3Rates)
        coboxMP3kbps->addItem(QString::fromLatin1(rate));
    coboxMP3kbps->addItem(QStringLiteral("#VBR"));
    lblMP3mono = AddEncoderLabel(TabMP3, "lblMP3mono");
    cbMP3crc = AddEncoderCheckBox(TabMP3, "cbMP3crc", "#Crc");
    cbMP3vbr = AddEncoderCheckBox(TabMP3, "cbMP3vbr", "#VBR");
    grid->addWidget(coboxMP3kbps, 0, 0);
    grid->addWidget(lblMP3mono, 0, 1);
    grid->addWidget(cbMP3crc, 1, 0);
    grid->addWidget(cbMP3vbr, 1, 1);

    mp3vbrPanel = NamedComponent(new QWidget(TabMP3), "mp3vbrPanel");
    auto* vbr = new QGridLayout(mp3vbrPanel);
    vbr->addWidget(AddEncoderLabel(mp3vbrPanel, "lblMP3vbrQuality", "#VBRQuality"), 0, 0);
    coboxMP3vbrQuality = NamedComponent(new QComboBox(mp3vbrPanel), "coboxMP3vbrQuality");
    for (int percent = 100; percent >= 10; percent -= 10)
        coboxMP3vbrQuality->addItem(QStringLiteral("VBR %1%").arg(percent));
    vbr->addWidget(coboxMP3vbrQuality, 0, 1);
    vbr->addWidget(AddEncoderLabel(mp3vbrPanel, "lblMP3vbrMaxBitrate", "#BitrateMax"), 1, 0);
    coboxMP3vbrMaxBitrate = NamedComponent(new QComboBox(mp3vbrPanel), "coboxMP3vbrMaxBitrate");
    for (const char* rate : MP3Rates)
        coboxMP3vbrMaxBitrate->addItem(QString::fromLatin1(rate));
    vbr->addWidget(coboxMP3vbrMaxBitrate, 1, 1);
    grid->addWidget(mp3vbrPanel, 2, 0, 1, 2);

    MP3QualityLabel = AddEncoderLabel(TabMP3, "MP3QualityLabel", "#Quality");
    coboxMP3quality = NamedComponent(new QComboBox(TabMP3), "coboxMP3quality");
    coboxMP3quality->addItems({QStringLiteral("#mp3NormalQuality"), QStringLiteral("#mp3LowQuality"),
                               QStringLiteral("#mp3HighQuality"), QStringLiteral("#mp3BestQuality")});
    MP3ResampleLabel = AddEncoderLabel(TabMP3, "MP3ResampleLabel", "#Frequency");
    coboxMP3resample = NamedComponent(new QComboBox(TabMP3), "coboxMP3resample");
    coboxMP3resample->addItem(QStringLiteral("#Automatic"));
    for (const char* rate : ResampleRates)
        coboxMP3resample->addItem(QString::fromLatin1(rate));
    cbMP3jointstereo = AddEncoderCheckBox(TabMP3, "cbMP3jointstereo", "#jointstereo");
    grid->addWidget(MP3QualityLabel, 3, 0);
    grid->addWidget(coboxMP3quality, 3, 1);
    grid->addWidget(MP3ResampleLabel, 4, 0);
    grid->addWidget(coboxMP3resample, 4, 1);
    grid->addWidget(cbMP3jointstereo, 5, 0);

    grid->addLayout(ButtonColumn(TabMP3, {{&BtnMP3studio, "BtnMP3studio", "#StudioQuality"},
                                          {&BtnMP3high, "BtnMP3high", "#HighQuality"},
                                          {&BtnMP3medium, "BtnMP3medium", "#MediumQuality"},
                                          {&BtnMP3low, "BtnMP3low", "#GoodCompression"},
                                          {&BtnMP3adaptive, "BtnMP3adaptive", "#AdaptiveQuality"},
                                          {&BtnMP3test, "BtnMP3test", "&Test"}}),
                    0, 2, 6, 1);

    lblMP3light = AddEncoderLabel(TabMP3, "lblMP3light");
    lblMP3light->setWordWrap(true);
    MP3DLLVersion1 = AddEncoderLabel(TabMP3, "MP3DLLVersion1");
    MP3DLLVersion2 = AddEncoderLabel(TabMP3, "MP3DLLVersion2");
    MP3DLLVersion3 = AddEncoderLabel(TabMP3, "MP3DLLVersion3");
    MP3BladeWarning = AddEncoderLabel(TabMP3, "MP3BladeWarning", "#MP3BladeWarning");
    MP3BladeWarning->hide();
    int row = 6;
    for (QLabel* l : {lblMP3light, MP3DLLVersion1, MP3DLLVersion2, MP3DLLVersion3, MP3BladeWarning})
        grid->addWidget(l, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    const auto whenLoaded = [this](void (TSetupEncoderPages::*aHandler)()) {
        return [this, aHandler] {
            if (loaded)
                (this->*aHandler)();
        };
    };
    connect(coboxMP3kbps, &QComboBox::currentIndexChanged, this, whenLoaded(&TSetupEncoderPages::coboxMP3kbpsChange));
    connect(cbMP3vbr, &QCheckBox::clicked, this, &TSetupEncoderPages::cbMP3vbrClick);
    connect(cbMP3crc, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Encoder.CRC = aOn; });
    connect(cbMP3jointstereo, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Encoder.JointStereo = aOn; });
    connect(coboxMP3vbrQuality, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        if (loaded && aIndex >= 0)
            cfg.MP3Encoder.VBRQuality = aIndex;
    });
    connect(coboxMP3vbrMaxBitrate, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
        if (loaded && aIndex >= 0)
            cfg.MP3Encoder.VBRMaxkbps = LeadingNumber(coboxMP3vbrMaxBitrate->itemText(aIndex));
    });
    connect(coboxMP3quality, &QComboBox::currentIndexChanged, this,
            whenLoaded(&TSetupEncoderPages::coboxMP3qualityChange));
    connect(coboxMP3resample, &QComboBox::currentIndexChanged, this,
            whenLoaded(&TSetupEncoderPages::coboxMP3resampleChange));
    connect(BtnMP3studio, &QPushButton::clicked, this, [this] { SelectMP3Preset("320 kbps"); });
    connect(BtnMP3high, &QPushButton::clicked, this, [this] { SelectMP3Preset("256 kbps"); });
    connect(BtnMP3medium, &QPushButton::clicked, this, [this] { SelectMP3Preset("192 kbps"); });
    connect(BtnMP3low, &QPushButton::clicked, this, [this] { SelectMP3Preset("128 kbps"); });
    connect(BtnMP3adaptive, &QPushButton::clicked, this, &TSetupEncoderPages::BtnMP3adaptiveClick);
    connect(BtnMP3test, &QPushButton::clicked, this, &TSetupEncoderPages::BtnMP3testClick);
}

void TSetupEncoderPages::BuildExMp3Page()
{
    auto* grid = new QGridLayout(TabExMp3);
    int row = 0;
    // The notes name placeholders in angle brackets: plain text, never taken for markup.
    const auto addInfo = [&](int aNumber) {
        const QByteArray name = QStringLiteral("lblExMP3info%1").arg(aNumber).toLatin1();
        const QByteArray caption = QStringLiteral("#ExMP3info%1").arg(aNumber).toLatin1();
        QLabel* info = AddEncoderLabel(TabExMp3, name.constData(), caption.constData());
        info->setTextFormat(Qt::PlainText);
        info->setWordWrap(true);
        grid->addWidget(info, row++, 0, 1, 3);
    };
    for (int i = 1; i <= 4; ++i)
        addInfo(i);
    const auto addEdit = [&](const char* aName, const char* aCaption, std::string TCfgMP3Extern::*aField) {
        grid->addWidget(AddEncoderLabel(TabExMp3, (std::string("lbl") + aName).c_str(), aCaption), row, 0);
        auto* edit = NamedComponent(new QLineEdit(TabExMp3), aName);
        grid->addWidget(edit, row++, 1);
        connect(edit, &QLineEdit::textChanged, this, [this, aField](const QString& aText) {
            if (loaded)
                cfg.MP3Extern.*aField = aText.toStdString();
        });
        return edit;
    };
    edExMp3FileName = addEdit("edExMp3FileName", "#ExMP3FileName", &TCfgMP3Extern::FileName);
    BtnExMp3 = AddEncoderButton(TabExMp3, "BtnExMp3", "...");
    grid->addWidget(BtnExMp3, row - 1, 2);
    edExMP3ParamsMono = addEdit("edExMP3ParamsMono", "#ExMP3ParamsMono", &TCfgMP3Extern::MonoParams);
    edExMP3ParamsStereo = addEdit("edExMP3ParamsStereo", "#ExMP3ParamsStereo", &TCfgMP3Extern::StereoParams);
    edExMP3ParamsSongInfo = addEdit("edExMP3ParamsSongInfo", "#ExMP3ParamsSongInfo", &TCfgMP3Extern::SongInfoParams);
    edExMP3ParamsOptions = addEdit("edExMP3ParamsOptions", "#ExMP3ParamsOptions", &TCfgMP3Extern::OptionParams);
    for (int i = 5; i <= 8; ++i)
        addInfo(i);
    cbExMP3Visible = AddEncoderCheckBox(TabExMp3, "cbExMP3Visible", "#cbExMP3Visible");
    cbExMP3AsDefault = AddEncoderCheckBox(TabExMp3, "cbExMP3AsDefault", "#cbExMP3AsDefault");
    grid->addWidget(cbExMP3Visible, row++, 0, 1, 2);
    grid->addWidget(cbExMP3AsDefault, row++, 0, 1, 2);
    BtnDefExMP3 = AddEncoderButton(TabExMp3, "BtnDefExMP3", "#Default");
    BtnExMP3Wizard = AddEncoderButton(TabExMp3, "BtnExMP3Wizard", "#Wizard");
    grid->addWidget(BtnDefExMP3, row, 0);
    grid->addWidget(BtnExMP3Wizard, row++, 1);
    grid->setRowStretch(row, 1);

    dlgExMp3 = NamedComponent(new QFileDialog(this), "dlgExMp3");
    dlgExMp3->setOption(QFileDialog::DontUseNativeDialog);
    dlgExMp3->setFileMode(QFileDialog::ExistingFile);
    // A program is known by its execute permission, not by a name pattern.
    dlgExMp3->setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);

    connect(cbExMP3Visible, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Extern.Visible = aOn; });
    connect(cbExMP3AsDefault, &QCheckBox::clicked, this, [this](bool aOn) { cfg.MP3Extern.Default = aOn; });
    connect(BtnExMp3, &QPushButton::clicked, this, &TSetupEncoderPages::BtnExMp3Click);
    connect(BtnDefExMP3, &QPushButton::clicked, this, &TSetupEncoderPages::BtnDefExMP3Click);
    connect(BtnExMP3Wizard, &QPushButton::clicked, this, &TSetupEncoderPages::BtnExMP3WizardClick);
}

void TSetupEncoderPages::BuildZodPage()
{
    auto* grid = new QGridLayout(TabZOD);
    rgUACkbps = NamedComponent(new QGroupBox(QStringLiteral("kbps"), TabZOD), "rgUACkbps");
    rgUACkbpsItems = new QButtonGroup(rgUACkbps);
    auto* rates = new QGridLayout(rgUACkbps);
    for (int i = 0; i < int(std::size(ZodRates)); ++i) {
        auto* item = new QRadioButton(QString::number(ZodRates[i]), rgUACkbps);
        item->setObjectName(QStringLiteral("rgUACkbps%1").arg(ZodRates[i]));
        rgUACkbpsItems->addButton(item, i);
        rates->addWidget(item, i % 5, i / 5);
    }
    grid->addWidget(rgUACkbps, 0, 0, 4, 1);
    lblUACmono = AddEncoderLabel(TabZOD, "lblUACmono");
    cbUACvbr = AddEncoderCheckBox(TabZOD, "cbUACvbr", "#VBR");
    cbUACfull = AddEncoderCheckBox(TabZOD, "cbUACfull", "#FullRate");
    grid->addWidget(lblUACmono, 4, 0);
    grid->addWidget(cbUACvbr, 0, 1);
    grid->addWidget(cbUACfull, 1, 1);
    auto* lowpass = new QHBoxLayout;
    lowpass->addWidget(AddEncoderLabel(TabZOD, "lblUAClowpass", "#Lowpass"));
    sedUAClowpass = NamedComponent(new TVclxSpinEdit(TabZOD), "sedUAClowpass");
    // Up to half the highest rate the codec writes: the cut-offs of the top bit rates lie above
    // 22,050 Hz and code more bands at 48,000 Hz.
    sedUAClowpass->SetMinValue(3000);
    sedUAClowpass->SetMaxValue(24000);
    sedUAClowpass->SetIncrement(1000);
    sedUAClowpass->setEnabled(false);
    lowpass->addWidget(sedUAClowpass);
    lowpass->addWidget(AddEncoderLabel(TabZOD, "lblUAClowpassHz", "Hz"));
    cbZODLowpassAuto = AddEncoderCheckBox(TabZOD, "cbZODLowpassAuto", "#Automatic");
    cbZODLowpassAuto->setChecked(true);
    lowpass->addWidget(cbZODLowpassAuto);
    grid->addLayout(lowpass, 2, 1);

    grid->addLayout(ButtonColumn(TabZOD, {{&BtnUACstudio, "BtnUACstudio", "#StudioQuality"},
                                          {&BtnUAChigh, "BtnUAChigh", "#HighQuality"},
                                          {&BtnUACmedium, "BtnUACmedium", "#MediumQuality"},
                                          {&BtnUACadaptive, "BtnUACadaptive", "#AdaptiveQuality"},
                                          {&BtnUAClow, "BtnUAClow", "#GoodCompression"},
                                          {&BtnUACtest, "BtnUACtest", "&Test"}}),
                    0, 2, 5, 1);
    grid->setRowStretch(5, 1);

    connect(rgUACkbpsItems, &QButtonGroup::idClicked, this, &TSetupEncoderPages::rgUACkbpsClick);
    connect(cbUACvbr, &QCheckBox::clicked, this, &TSetupEncoderPages::cbUACvbrClick);
    connect(cbUACfull, &QCheckBox::clicked, this, &TSetupEncoderPages::cbUACfullClick);
    connect(cbZODLowpassAuto, &QCheckBox::clicked, this, &TSetupEncoderPages::cbZODLowpassAutoClick);
    connect(sedUAClowpass, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedUAClowpass->IsValueValid())
            cfg.Lowpass = sedUAClowpass->Value();
    });
    connect(BtnUACstudio, &QPushButton::clicked, this, [this] { SelectZodPreset(320, false); });
    connect(BtnUAChigh, &QPushButton::clicked, this, [this] { SelectZodPreset(256, false); });
    connect(BtnUACmedium, &QPushButton::clicked, this, [this] { SelectZodPreset(192, false); });
    connect(BtnUACadaptive, &QPushButton::clicked, this, [this] { SelectZodPreset(256, true); });
    connect(BtnUAClow, &QPushButton::clicked, this, [this] { SelectZodPreset(128, false); });
    connect(BtnUACtest, &QPushButton::clicked, this, &TSetupEncoderPages::BtnZODTestClick);
}

void TSetupEncoderPages::Fill()
{
    loaded = false;
    FillMP3Page();
    FillExMp3Page();
    FillZodPage();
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
    const TCfgMP3Encoder& m = cfg.MP3Encoder;
    rememberedKbps = coboxMP3kbps->findText(Kbps(m.kbps), Qt::MatchExactly);
    if (rememberedKbps == VbrEntry)
        rememberedKbps = -1;
    const int shown = m.VBR ? VbrEntry : rememberedKbps >= 0 ? rememberedKbps : coboxMP3kbps->findText(Kbps(192));
    Quietly(coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(shown); });
    coboxMP3kbpsChange();
    const int maxEntry = coboxMP3vbrMaxBitrate->findText(Kbps(m.VBRMaxkbps), Qt::MatchExactly);
    Quietly(coboxMP3vbrMaxBitrate,
            [&](QComboBox* c) { c->setCurrentIndex(maxEntry >= 0 ? maxEntry : c->findText(Kbps(320))); });
    if (m.Quality <= 3) {
        rememberedQuality = m.Quality;
        Quietly(coboxMP3quality, [&](QComboBox* c) { c->setCurrentIndex(m.Quality); });
    }
    const int resample = m.AutoFrequency ? 0
                                         : coboxMP3resample->findText(QStringLiteral("%1 Hz").arg(m.ResampleFrequency),
                                                                      Qt::MatchExactly);
    Quietly(coboxMP3resample, [&](QComboBox* c) { c->setCurrentIndex(std::max(resample, 0)); });
    Quietly(cbMP3crc, [&](QCheckBox* c) { c->setChecked(m.CRC); });
    Quietly(cbMP3vbr, [&](QCheckBox* c) { c->setChecked(m.VBR); });
    Quietly(cbMP3jointstereo, [&](QCheckBox* c) { c->setChecked(m.JointStereo); });
    Quietly(coboxMP3vbrQuality, [&](QComboBox* c) { c->setCurrentIndex(std::clamp(m.VBRQuality, 0, 9)); });
    lblMP3light->hide();
}

void TSetupEncoderPages::ShowEncoderLibrary()
{
    const bool ours = libraryKind == 1;
    for (QWidget* w :
         {static_cast<QWidget*>(coboxMP3kbps), static_cast<QWidget*>(cbMP3crc), static_cast<QWidget*>(BtnMP3studio),
          static_cast<QWidget*>(BtnMP3high), static_cast<QWidget*>(BtnMP3medium), static_cast<QWidget*>(BtnMP3low),
          static_cast<QWidget*>(BtnMP3test)})
        w->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(MP3QualityLabel), static_cast<QWidget*>(coboxMP3quality),
                       static_cast<QWidget*>(cbMP3vbr), static_cast<QWidget*>(BtnMP3adaptive),
                       static_cast<QWidget*>(cbMP3jointstereo), static_cast<QWidget*>(MP3ResampleLabel),
                       static_cast<QWidget*>(coboxMP3resample)})
        w->setVisible(ours);
    mp3vbrPanel->setVisible(ours && cbMP3vbr->isChecked());
    const TMP3EncoderLibraryInfo info = MP3EncoderLibraryInfo();
    TBeVersion version;
    if (const TMP3EncoderEntryPoints entry = MP3EncoderEntryPoints(); entry.beVersion)
        entry.beVersion(&version);
    MP3DLLVersion1->setText(QStringLiteral("%1 %2.%3")
                                .arg(QString::fromStdString(info.Library))
                                .arg(version.DLLMajorVersion)
                                .arg(version.DLLMinorVersion));
    // The library names no build date: its version text stands alone.
    MP3DLLVersion2->setText(QStringLiteral("Version ") + QString::fromStdString(info.Version));
    MP3DLLVersion3->setText(QString::fromStdString(info.HomePage));
    for (QLabel* l : {MP3DLLVersion1, MP3DLLVersion2, MP3DLLVersion3})
        l->show();
}

void TSetupEncoderPages::ShowEncoderMissing()
{
    lblMP3light->setText(texts->Text("ErrMP3DLLNotAvailable") + QStringLiteral("\n") +
                         QString::fromStdString(MP3EncoderDllError()));
    lblMP3light->show();
    for (QWidget* w :
         {static_cast<QWidget*>(coboxMP3kbps), static_cast<QWidget*>(cbMP3crc), static_cast<QWidget*>(BtnMP3studio),
          static_cast<QWidget*>(BtnMP3high), static_cast<QWidget*>(BtnMP3medium), static_cast<QWidget*>(BtnMP3low),
          static_cast<QWidget*>(BtnMP3test)})
        w->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(cbMP3vbr), mp3vbrPanel, static_cast<QWidget*>(BtnMP3adaptive),
                       static_cast<QWidget*>(MP3BladeWarning)})
        w->hide();
    for (QLabel* l : {MP3DLLVersion1, MP3DLLVersion2, MP3DLLVersion3})
        l->clear();
}

void TSetupEncoderPages::coboxMP3kbpsChange()
{
    const int entry = coboxMP3kbps->currentIndex();
    if (entry < 0)
        return;
    if (entry != VbrEntry) {
        rememberedKbps = entry;
        Quietly(cbMP3vbr, [](QCheckBox* c) { c->setChecked(false); });
        cbMP3vbrClick();
        cfg.MP3Encoder.kbps = LeadingNumber(coboxMP3kbps->itemText(entry));
        lblMP3mono->setText(QStringLiteral("mono = ") + Kbps(cfg.MP3Encoder.kbps / 2));
    } else {
        Quietly(cbMP3vbr, [](QCheckBox* c) { c->setChecked(true); });
        cbMP3vbrClick();
        lblMP3mono->setText(QStringLiteral("mono = ") + coboxMP3kbps->itemText(VbrEntry));
    }
}

void TSetupEncoderPages::cbMP3vbrClick()
{
    const bool on = cbMP3vbr->isChecked();
    cfg.MP3Encoder.VBR = on;
    mp3vbrPanel->setVisible(!cbMP3vbr->isHidden() && on);
    Quietly(coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(on ? VbrEntry : rememberedKbps); });
}

void TSetupEncoderPages::SelectMP3Preset(const char* aEntry)
{
    Quietly(cbMP3vbr, [](QCheckBox* c) { c->setChecked(false); });
    cbMP3vbrClick();
    Quietly(coboxMP3kbps, [&](QComboBox* c) { c->setCurrentIndex(c->findText(QString::fromLatin1(aEntry))); });
    coboxMP3kbpsChange();
}

void TSetupEncoderPages::BtnMP3adaptiveClick()
{
    Quietly(cbMP3vbr, [](QCheckBox* c) { c->setChecked(true); });
    cbMP3vbrClick();
    coboxMP3kbpsChange();
    if (coboxMP3vbrQuality->currentIndex() > AdaptiveMaxQuality)
        coboxMP3vbrQuality->setCurrentIndex(AdaptiveMaxQuality);
    if (LeadingNumber(coboxMP3vbrMaxBitrate->currentText()) < AdaptiveMinMaxKbps)
        coboxMP3vbrMaxBitrate->setCurrentIndex(coboxMP3vbrMaxBitrate->findText(Kbps(AdaptiveMinMaxKbps)));
}

void TSetupEncoderPages::coboxMP3qualityChange()
{
    const int entry = coboxMP3quality->currentIndex();
    if (!coboxMP3quality->isEnabled() || entry < 0)
        return;
    rememberedQuality = entry;
    cfg.MP3Encoder.Quality = uint8_t(entry);
}

void TSetupEncoderPages::coboxMP3resampleChange()
{
    const int entry = coboxMP3resample->currentIndex();
    cfg.MP3Encoder.AutoFrequency = entry <= 0;
    cfg.MP3Encoder.ResampleFrequency = entry <= 0 ? 0 : LeadingNumber(coboxMP3resample->itemText(entry));
}

std::string TSetupEncoderPages::GetSampleFile()
{
    if (QFileInfo(QString::fromStdString(documentFileName)).isFile())
        return documentFileName;
    const std::string chosen = AskTestFile(odlg, cfg.PathLoad);
    if (!chosen.empty())
        documentFileName = chosen;
    return chosen;
}

void TSetupEncoderPages::BtnMP3testClick()
{
    const std::string sample = GetSampleFile();
    if (sample.empty())
        return;
    TArvSetupMP3TestForm form(window());
    PlaceWindowOnScreen(form, BtnMP3test->mapToGlobal(QPoint(BtnMP3test->width() + 8, 0)));
    form.SetDevNr(cfg.PlaybackDevice);
    form.SetupTest(sample, cfg.MP3Encoder);
    form.exec();
}

// ---- External encoder program -------------------------------------------------------------------

void TSetupEncoderPages::FillExMp3Page()
{
    ShowExternParams();
    Quietly(cbExMP3Visible, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Visible); });
    Quietly(cbExMP3AsDefault, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Default); });
}

void TSetupEncoderPages::ShowExternParams()
{
    const TCfgMP3Extern& e = cfg.MP3Extern;
    const auto show = [](QLineEdit* aEdit, const std::string& aText) {
        Quietly(aEdit, [&](QLineEdit* c) { c->setText(QString::fromStdString(aText)); });
    };
    show(edExMp3FileName, e.FileName);
    show(edExMP3ParamsMono, e.MonoParams);
    show(edExMP3ParamsStereo, e.StereoParams);
    show(edExMP3ParamsSongInfo, e.SongInfoParams);
    show(edExMP3ParamsOptions, e.OptionParams);
}

void TSetupEncoderPages::BtnExMp3Click()
{
    const QString program = edExMp3FileName->text();
    QString folder = QDir::currentPath();
    if (!program.isEmpty()) {
        // A bare name is the program the encoder run finds through PATH.
        const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
        if (!found.isEmpty())
            folder = QFileInfo(found).absolutePath();
    }
    dlgExMp3->setWindowTitle(texts->Text("dlgTitleSearchPathExMP3"));
    dlgExMp3->setDirectory(folder);
    if (dlgExMp3->exec() == QDialog::Accepted && !dlgExMp3->selectedFiles().isEmpty())
        edExMp3FileName->setText(dlgExMp3->selectedFiles().constFirst());
}

void TSetupEncoderPages::BtnDefExMP3Click()
{
    const QString current = edExMp3FileName->text();
    SetMP3ExternDefaults(cfg.MP3Extern);
    if (QFileInfo(current).isFile())
        cfg.MP3Extern.FileName = current.toStdString();
    ShowExternParams();
    Quietly(cbExMP3Visible, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Visible); });
    Quietly(cbExMP3AsDefault, [&](QCheckBox* c) { c->setChecked(cfg.MP3Extern.Default); });
}

void TSetupEncoderPages::BtnExMP3WizardClick()
{
    TArvSetupLameExeForm form(window());
    form.SetLanguage(GetAppLanguage());
    form.SetCmdLineMono(edExMP3ParamsMono->text().toStdString());
    form.SetCmdLineStereo(edExMP3ParamsStereo->text().toStdString());
    form.SetCmdLineID3(edExMP3ParamsSongInfo->text().toStdString());
    form.SetCmdLineOptions(edExMP3ParamsOptions->text().toStdString());
    if (form.exec() != QDialog::Accepted)
        return;
    edExMP3ParamsMono->setText(QString::fromStdString(form.CmdLineMono()));
    edExMP3ParamsStereo->setText(QString::fromStdString(form.CmdLineStereo()));
    edExMP3ParamsSongInfo->setText(QString::fromStdString(form.CmdLineID3()));
    edExMP3ParamsOptions->setText(QString::fromStdString(form.CmdLineOptions()));
}

// ---- ZOD codec ----------------------------------------------------------------------------------

void TSetupEncoderPages::FillZodPage()
{
    const int* rate = std::find(std::begin(ZodRates), std::end(ZodRates), cfg.kbps);
    if (rate == std::end(ZodRates))
        rate = std::find(std::begin(ZodRates), std::end(ZodRates), ZodDefaultKbps);
    Quietly(rgUACkbpsItems, [&](QButtonGroup* g) { g->button(int(rate - std::begin(ZodRates)))->setChecked(true); });
    rgUACkbpsClick();
    Quietly(cbUACvbr, [&](QCheckBox* c) { c->setChecked(cfg.VBR); });
    Quietly(cbUACfull, [&](QCheckBox* c) { c->setChecked(cfg.FullRate); });
    cbUACfullClick();
    cbUACvbrClick();
    Quietly(sedUAClowpass, [&](TVclxSpinEdit* c) { c->SetValue(cfg.Lowpass); });
    sedUAClowpass->setEnabled(!cbZODLowpassAuto->isChecked());
}

void TSetupEncoderPages::rgUACkbpsClick()
{
    const int entry = rgUACkbpsItems->checkedId();
    if (entry < 0)
        return;
    cfg.kbps = ZodRates[entry];
    lblUACmono->setText(QStringLiteral("mono = ") + Kbps(cfg.kbps / 2));
    if (cbZODLowpassAuto->isChecked()) {
        cfg.Lowpass = ZodLowpassForBitrate(cfg.kbps, true);
        Quietly(sedUAClowpass, [&](TVclxSpinEdit* c) { c->SetValue(cfg.Lowpass); });
    }
}

void TSetupEncoderPages::cbUACvbrClick()
{
    cfg.VBR = cbUACvbr->isChecked();
    rgUACkbps->setEnabled(!cbUACvbr->isChecked() && !cbUACfull->isChecked());
}

void TSetupEncoderPages::cbUACfullClick()
{
    cfg.FullRate = cbUACfull->isChecked();
    cbUACvbr->setEnabled(!cbUACfull->isChecked());
    rgUACkbps->setEnabled(!cbUACvbr->isChecked() && !cbUACfull->isChecked());
}

void TSetupEncoderPages::cbZODLowpassAutoClick()
{
    sedUAClowpass->setEnabled(!cbZODLowpassAuto->isChecked());
    if (cbZODLowpassAuto->isChecked())
        rgUACkbpsClick();
}

void TSetupEncoderPages::SelectZodPreset(int aKbps, bool aVBR)
{
    Quietly(cbZODLowpassAuto, [](QCheckBox* c) { c->setChecked(true); });
    cbZODLowpassAutoClick();
    const int entry = int(std::find(std::begin(ZodRates), std::end(ZodRates), aKbps) - std::begin(ZodRates));
    Quietly(rgUACkbpsItems, [&](QButtonGroup* g) { g->button(entry)->setChecked(true); });
    rgUACkbpsClick();
    Quietly(cbUACvbr, [&](QCheckBox* c) { c->setChecked(aVBR); });
    Quietly(cbUACfull, [](QCheckBox* c) { c->setChecked(false); });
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
    form.SetupTest(sample, cfg.kbps, TWavIOFactoryType(cfg.DriverMode), cfg.FullRate, cfg.VBR,
                   cbZODLowpassAuto->isChecked() ? -1 : cfg.Lowpass);
    form.exec();
}
