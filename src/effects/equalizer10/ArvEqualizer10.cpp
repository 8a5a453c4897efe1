/*
 * Keeps the sliders, the drawn curve, the preset list and the live equalizer in step. Slider
 * moves, buttons and loaded presets end in ComputeCurve, which gives the slider positions to the
 * window's own engine for drawing and posts them, with the restart count, to the live one.
 * SetSliders moves the sliders silently, so its callers follow it with ComputeCurve or, like
 * ShowLiveSettings, set the engine themselves. Initialise fills the preset list after the first
 * showing, and SavePreset writes nothing while active is false. In the other direction, a timer
 * polls the live engine's report and starts the blinking alarm.
 */
#include "effects/equalizer10/ArvEqualizer10.h"

#include "controls/DrawingRoutines.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxVTrackBar.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "foundation/ArvCfg.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

namespace {

constexpr char TextsFile[] = "arvequalizer10.txr";
constexpr int FormWidth = 440;
constexpr int TopHeight = 120;
constexpr int SliderHeight = 175;
constexpr int BottomHeight = 64;
constexpr int GraphLeft = 40;
constexpr int GraphWidth = 360;
constexpr int GraphTop = 8;
constexpr int SliderWidth = 24;
constexpr int ScaleLeft = 35;

// A plain surface its owner paints.
class TEqualizer10PaintBox final : public QWidget {
public:
    TEqualizer10PaintBox(QWidget* aOwner, const char* aName, std::function<void(QPainter&)> aPaint)
        : QWidget(aOwner), paint(std::move(aPaint))
    {
        setObjectName(QString::fromLatin1(aName));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        paint(canvas);
    }

private:
    std::function<void(QPainter&)> paint;
};

QWidget* MakePanel(QWidget* aOwner, const char* aName, int aTop, int aHeight)
{
    auto* panel = new QWidget(aOwner);
    panel->setObjectName(QString::fromLatin1(aName));
    panel->setGeometry(0, aTop, FormWidth, aHeight);
    return panel;
}

TVclxButton* MakeButton(QWidget* aOwner, const char* aName, const QString& aText, QRect aPlace)
{
    auto* button = new TVclxButton(aOwner);
    button->setObjectName(QString::fromLatin1(aName));
    button->setText(aText);
    button->setGeometry(aPlace);
    return button;
}

// The x of band J's line in a graph Width wide.
int BandX(double aBand, int aWidth) { return int(std::lround(aBand / 9.0 * (aWidth - 28))) + 13; }

// Maps +15 dB to y 6, 0 dB to 56 and -15 dB to 106, so 3 dB take 10 pixels. PaintTop and
// PaintGraph lay out their grid with the same 10 * i + 6 and must change along with it. Nothing is
// clamped: values beyond 15 dB land outside the scale.
int DecibelY(double aDb) { return int(std::lround((15.0 - aDb) * 50.0 / 15.0)) + 6; }

QString QuotedPreset(const std::string& aName) { return "\"" + QString::fromStdString(aName) + "\""; }

}   // namespace

// texts has to stay declared before presets in the class: members are initialised in that order,
// and presets takes its built-in names from *texts.
TEqualizer10Form::TEqualizer10Form(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool), TEqualizerPresetCommands(static_cast<QWidget&>(*this)),
      texts(new TTxtRscAdapter(this, TextsFile)), presets(ConfigFileName(), Equalizer10BuiltInNames(*texts))
{
    setObjectName(QStringLiteral("Equalizer10Form"));
    setWindowTitle(QStringLiteral("#Caption"));
    BuildTopPanel();
    BuildSliderPanel();
    BuildBottomPanel();
    setFixedSize(FormWidth, TopHeight + SliderHeight + BottomHeight);
    LevelAlarmTimer = new QTimer(this);
    LevelAlarmTimer->setObjectName(QStringLiteral("LevelAlarmTimer"));
    LevelAlarmTimer->setInterval(LevelAlarmInterval);
    connect(LevelAlarmTimer, &QTimer::timeout, this, &TEqualizer10Form::LevelAlarmTimerTimer);
    // Not started here; ShowReportOf does that once there is a report to read.
    ReportTimer = new QTimer(this);
    ReportTimer->setObjectName(QStringLiteral("ReportTimer"));
    ReportTimer->setInterval(LevelAlarmInterval);
    connect(ReportTimer, &QTimer::timeout, this, &TEqualizer10Form::FollowReport);
    // Comes after the panels are built, because their captions and hints hold "#" keys until now.
    TranslateComponent(*texts, this, true);
    ComputeCurve(false);
}

TEqualizer10Form::~TEqualizer10Form() = default;

void TEqualizer10Form::BuildTopPanel()
{
    TopPanel = MakePanel(this, "TopPanel", 0, TopHeight);
    TopPaintBox = new TEqualizer10PaintBox(TopPanel, "TopPaintBox", [this](QPainter& c) { PaintTop(c); });
    TopPaintBox->setGeometry(0, 0, FormWidth, TopHeight);
    GraphPaintBox = new TEqualizer10PaintBox(TopPanel, "GraphPaintBox", [this](QPainter& c) { PaintGraph(c); });
    GraphPaintBox->setGeometry(GraphLeft, GraphTop, GraphWidth, TopHeight - GraphTop);
    BtnMinimize = MakeButton(TopPanel, "BtnMinimize", QStringLiteral("_"), QRect(FormWidth - 30, 4, 24, 22));
    BtnMinimize->setToolTip(QStringLiteral("#HintBtnMinimize"));
    // Hidden until Initialise finds OnMinimizeNotify set. The click handler looks at it again, so
    // it can be assigned after construction.
    BtnMinimize->hide();
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnMinimizeNotify)
            OnMinimizeNotify();
    });
    LevelAlarmPanel = new QWidget(TopPanel);
    LevelAlarmPanel->setObjectName(QStringLiteral("LevelAlarmPanel"));
    LevelAlarmPanel->setGeometry(FormWidth - 30, 40, 24, 24);
    LevelAlarmPanel->setToolTip(QStringLiteral("#HintLevelAlarm"));
    LevelAlarmImage = new QLabel(QStringLiteral("!"), LevelAlarmPanel);
    LevelAlarmImage->setObjectName(QStringLiteral("LevelAlarmImage"));
    LevelAlarmImage->setGeometry(0, 0, 24, 24);
    LevelAlarmImage->setAlignment(Qt::AlignCenter);
    LevelAlarmImage->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold"));
    LevelAlarmImage->hide();
    LevelAlarmPanel->hide();
}

void TEqualizer10Form::BuildSliderPanel()
{
    SliderPanel = MakePanel(this, "SliderPanel", TopHeight, SliderHeight);
    SliderPaintBox = new TEqualizer10PaintBox(SliderPanel, "SliderPaintBox", [this](QPainter& c) { PaintSliders(c); });
    SliderPaintBox->setGeometry(0, 0, FormWidth, SliderHeight);
    const auto makeSlider = [this](const QString& aName, int aCentre) {
        auto* slider = new TVclxVTrackBar(SliderPanel);
        slider->setObjectName(aName);
        slider->SetMin(-TEqualizer10Engine::SliderLimit);
        slider->SetMax(TEqualizer10Engine::SliderLimit);
        // Positions are tenths of a dB, so one step is 1 dB.
        slider->SetStep(10);
        // The middle of the slider, 13 + 144 / 2 = 85, is where PaintSliders draws its 0 dB line
        // (5 * 12 + 25). Moving one means moving the other.
        slider->setGeometry(aCentre - SliderWidth / 2, 13, SliderWidth, 144);
        connect(slider, &TVclxHTrackBar::OnChange, this, &TEqualizer10Form::s0Change);
        return slider;
    };
    const auto makeLabel = [this](const QString& aName, const QString& aText, int aLeft, int aTop) {
        auto* label = new QLabel(aText, SliderPanel);
        label->setObjectName(aName);
        label->setGeometry(aLeft, aTop, 40, 14);
        return label;
    };
    for (int b = 0; b < TEqualizer10Engine::BandCount; ++b) {
        // Puts each slider under its band's line in the graph: band 0 is centred at 40 + 13 = 53,
        // band 9 at 40 + 345 = 385.
        const int centre = GraphLeft + BandX(b, GraphWidth);
        s[size_t(b)] = makeSlider(QStringLiteral("s%1").arg(b), centre);
        const float hz = TEqualizer10Engine::BandFrequencies[size_t(b)];
        L[size_t(b)] = makeLabel(QStringLiteral("L%1").arg(b), QString::number(double(hz)), centre - 20, 158);
        L[size_t(b)]->setAlignment(Qt::AlignHCenter);
    }
    // Made like a band slider, so moving it also goes through s0Change and ends the tie to a
    // preset.
    volume = makeSlider(QStringLiteral("volume"), FormWidth - 22);
    makeLabel(QStringLiteral("LabelHz"), QStringLiteral("Hz"), 4, 158);
    makeLabel(QStringLiteral("LabelDb"), QStringLiteral("dB"), 4, 2);
    makeLabel(QStringLiteral("LabelVol"), QStringLiteral("Vol"), FormWidth - 34, 158);
}

void TEqualizer10Form::BuildBottomPanel()
{
    BottomPanel = MakePanel(this, "BottomPanel", TopHeight + SliderHeight, BottomHeight);
    BottomPaintBox = new TEqualizer10PaintBox(
        BottomPanel, "BottomPaintBox", [](QPainter& c) { PaintGreyGradient(c, FormWidth, BottomHeight, 215, 220); });
    BottomPaintBox->setGeometry(0, 0, FormWidth, BottomHeight);
    BtnReset = MakeButton(BottomPanel, "BtnReset", QStringLiteral("0"), QRect(8, 6, 30, 24));
    BtnMin = MakeButton(BottomPanel, "BtnMin", QStringLiteral("-12"), QRect(42, 6, 36, 24));
    BtnMax = MakeButton(BottomPanel, "BtnMax", QStringLiteral("+12"), QRect(82, 6, 36, 24));
    cbxPreset = new QComboBox(BottomPanel);
    cbxPreset->setObjectName(QStringLiteral("cbxPreset"));
    cbxPreset->setGeometry(124, 6, 200, 24);
    cbxPreset->setMaxVisibleItems(25);
    BtnSave = MakeButton(BottomPanel, "BtnSave", QStringLiteral("#Save"), QRect(328, 6, 50, 24));
    BtnSave->setToolTip(QStringLiteral("#HintBtnSave"));
    BtnDelete = MakeButton(BottomPanel, "BtnDelete", QStringLiteral("#Delete"), QRect(382, 6, 50, 24));
    BtnDelete->setToolTip(QStringLiteral("#HintBtnDelete"));
    BtnDelete->setEnabled(false);
    BtnDefault = MakeButton(BottomPanel, "BtnDefault", QStringLiteral("#Default"), QRect(8, 34, 110, 24));
    BtnOk = MakeButton(BottomPanel, "BtnOk", QStringLiteral("#Ok"), QRect(FormWidth - 176, 34, 80, 24));
    BtnCancel = MakeButton(BottomPanel, "BtnCancel", QStringLiteral("#Cancel"), QRect(FormWidth - 88, 34, 80, 24));
    connect(BtnReset, &QPushButton::clicked, this, &TEqualizer10Form::BtnResetClick);
    connect(BtnMin, &QPushButton::clicked, this, [this] { SetBandSliders(-TEqualizer10Engine::SliderLimit); });
    connect(BtnMax, &QPushButton::clicked, this, [this] { SetBandSliders(TEqualizer10Engine::SliderLimit); });
    // activated is emitted for the user's choice, not for setCurrentIndex, so code that selects an
    // entry has to call cbxPresetChange itself if the sliders are to follow.
    connect(cbxPreset, &QComboBox::activated, this, &TEqualizer10Form::cbxPresetChange);
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveAsked(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteAsked(); });
    connect(BtnDefault, &QPushButton::clicked, this, [this] { LoadDefaults(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { AcceptSettings(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEqualizer10Form::SetSampleRate(int32_t aRate) { engine.SetSampleRate(aRate); }

void TEqualizer10Form::SetStereo(bool aStereo) { engine.SetStereo(aStereo); }

// Shared ownership keeps the report readable here even when the live engine that writes it is
// gone.
void TEqualizer10Form::ShowReportOf(std::shared_ptr<TEqualizerLiveReport> aReport)
{
    report = std::move(aReport);
    ReportTimer->start();
}

// exchange reads and clears the flag in one atomic step, so an over the audio thread sets
// meanwhile is not lost. It stands before isVisible() so that the flag is cleared for a hidden
// window too.
void TEqualizer10Form::FollowReport()
{
    // What went above full scale while the window was hidden is not shown later.
    if (report && report->Over.exchange(false, std::memory_order_relaxed) && isVisible())
        StartLevelAlarm();
}

// Shows settings that came from the live side without posting them back, which is why it sets the
// engine directly instead of calling ComputeCurve. It takes over the restart count as well: if the
// live side is at 3 and the window still posted 0, the next small edit would look like a restart,
// since TLiveEqualizer compares the two for inequality.
void TEqualizer10Form::ShowLiveSettings(const TEqualizer10LiveSettings& aSettings)
{
    restarts = aSettings.Restarts;
    SetSliders(aSettings.Settings);
    engine.SetSettings(SettingsFromSliders());
    GraphPaintBox->update();
}

TEqualizer10Settings TEqualizer10Form::SettingsFromSliders() const
{
    TEqualizer10Settings settings;
    for (size_t b = 0; b < s.size(); ++b)
        settings.Sliders[b] = s[b]->Pos();
    settings.Volume = volume->Pos();
    return settings;
}

// batch keeps s0Change quiet while the sliders move one by one. Without it the first SetPos that
// changes a slider would post a mixture of old and new positions and drop the preset being loaded.
void TEqualizer10Form::SetSliders(const TEqualizer10Settings& aSettings)
{
    batch = true;
    for (size_t b = 0; b < s.size(); ++b)
        s[b]->SetPos(aSettings.Sliders[b]);
    volume->SetPos(aSettings.Volume);
    batch = false;
}

void TEqualizer10Form::s0Change()
{
    if (!batch)
        ComputeCurve(true);
}

// Posts what the engine holds after SetSettings, not the raw slider values. The post goes out
// whether or not the window shows; only the repaint depends on that. Pass false when the sliders
// were just set from a preset, as true would clear its name again.
void TEqualizer10Form::ComputeCurve(bool aDeselect)
{
    engine.SetSettings(SettingsFromSliders());
    PostLive({engine.Settings(), restarts});
    if (isVisible())
        GraphPaintBox->update();
    if (aDeselect)
        Deselect();
}

// With no entry selected the combo box text is empty, so a later SavePreset without a name stores
// the settings as the user's own.
void TEqualizer10Form::Deselect()
{
    preset.clear();
    const QSignalBlocker quiet(cbxPreset);
    cbxPreset->setCurrentIndex(-1);
    BtnDelete->setEnabled(false);
}

// Three sources: the defaults (sliders at 0, no preset), the current settings with the preset they
// follow when the trimmed name is empty, or the named preset. A built-in is remembered in the
// spelling of BuiltInNames, a user preset under its trimmed name. active is switched off and not
// restored here; Initialise and cbxPresetChange set it after the call.
void TEqualizer10Form::LoadPreset(const std::string& aName, bool aDefaults)
{
    active = false;
    TEqualizer10Settings settings;
    if (aDefaults) {
        preset.clear();
    } else if (TrimProfileName(aName).empty()) {
        const TEqualizer10Presets::TCurrent current = presets.ReadCurrent();
        settings = current.Settings;
        preset = current.Preset;
    } else {
        // A preset that is gone reads as every slider at 0, as an empty section would.
        settings = presets.Settings(aName).value_or(TEqualizer10Settings{});
        const int builtIn = presets.BuiltInIndex(aName);
        preset = builtIn >= 0 ? presets.BuiltInNames()[size_t(builtIn)] : TrimProfileName(aName);
    }
    SetSliders(settings);
    // A loaded preset starts the live equalizer afresh.
    ++restarts;
    // Has to follow the increment, so that the new settings travel with the new count. Posted with
    // the old one, they would be taken as an ordinary edit.
    ComputeCurve(false);
    // The list is still empty when the live window loads its settings in its constructor;
    // Initialise fills it and then loads again, which selects the entry.
    if (cbxPreset->count() > 0)
        SelectPreset(preset);
}

// While active is false there is nothing of the user's to keep, so it reports success without
// writing. With a name the sliders go into that preset; without one they become the current
// settings, tied to the combo box's entry.
bool TEqualizer10Form::SavePreset(const std::string& aName)
{
    if (!active)
        return true;
    const std::string name = TrimProfileName(aName);
    if (!name.empty()) {
        preset = name;
        return presets.Save(name, SettingsFromSliders()) == TEqualizer10Presets::TSaveResult::Saved;
    }
    preset = GetPresetName();
    return presets.WriteCurrent({SettingsFromSliders(), preset});
}

std::string TEqualizer10Form::GetPresetName() const { return TrimProfileName(cbxPreset->currentText().toStdString()); }

bool TEqualizer10Form::PresetExists(const std::string& aName) const
{
    return presets.IsBuiltIn(aName) || presets.UserPresetExists(aName);
}

// Leaves nothing selected, so callers follow it with SelectPreset or a load that ends there.
void TEqualizer10Form::FillPresetList()
{
    const QSignalBlocker quiet(cbxPreset);
    cbxPreset->clear();
    for (const std::string& name : presets.ListedNames())
        cbxPreset->addItem(QString::fromStdString(name));
    cbxPreset->setCurrentIndex(-1);
}

// Takes the first entry whose trimmed text matches. An empty or unlisted name clears the
// selection. Delete is enabled just for a listed preset that is not built in.
void TEqualizer10Form::SelectPreset(const std::string& aName)
{
    const QSignalBlocker quiet(cbxPreset);
    int index = -1;
    if (!aName.empty())
        for (int i = 0; i < cbxPreset->count() && index < 0; ++i)
            if (SameProfileName(TrimProfileName(cbxPreset->itemText(i).toStdString()), aName))
                index = i;
    cbxPreset->setCurrentIndex(index);
    BtnDelete->setEnabled(index >= 0 && !presets.IsBuiltIn(aName));
}

// The order matters: the list must be filled before LoadPreset can select an entry in it, and
// active comes last because LoadPreset switches it off. Setting initialised keeps a later first
// showing from queueing a second start-up.
void TEqualizer10Form::Initialise(bool aActivate)
{
    initialised = true;
    BtnMinimize->setVisible(bool(OnMinimizeNotify));
    FillPresetList();
    LoadPreset(presetToLoad, false);
    active = aActivate;
}

// Remembers active and puts it back at the end, since LoadPreset clears it. An empty name changes
// no slider and just disables Delete.
void TEqualizer10Form::cbxPresetChange()
{
    const bool wasActive = active;
    active = false;
    const std::string name = GetPresetName();
    if (const int builtIn = presets.BuiltInIndex(name); builtIn >= 0) {
        // The same index is used for the settings table and for BuiltInNames, so both must keep
        // the same order.
        SetSliders(Equalizer10BuiltInPresets()[size_t(builtIn)].Settings);
        presetName.clear();
        preset = presets.BuiltInNames()[size_t(builtIn)];
        ComputeCurve(false);
    } else if (!name.empty()) {
        LoadPreset(name, false);
        presetName = name;
    }
    BtnDelete->setEnabled(!name.empty() && !presets.IsBuiltIn(name));
    active = wasActive;
}

// Empty settings put the volume at 0 too, unlike SetBandSliders, which leaves it where it is.
void TEqualizer10Form::BtnResetClick()
{
    SetSliders({});
    ComputeCurve(true);
}

// Starts from the present positions to keep the volume, then moves the ten bands as one batch, so
// the curve is computed and posted once.
void TEqualizer10Form::SetBandSliders(int aPosition)
{
    TEqualizer10Settings settings = SettingsFromSliders();
    settings.Sliders.fill(aPosition);
    SetSliders(settings);
    ComputeCurve(true);
}

QString TEqualizer10Form::NotWritten(const std::string& aName) const
{
    const QString why = texts->Text("ErrPresetNotWritten");
    return aName.empty() ? why : QuotedPreset(aName) + " " + why;
}

void TEqualizer10Form::ShowSavedPreset(const std::string& aName, bool)
{
    FillPresetList();
    SelectPreset(aName);
}

// Falls back to the first built-in, so the list of built-in names must not be empty. SelectPreset
// sends no signal, hence the direct call that loads its sliders.
void TEqualizer10Form::ShowListAfterDelete()
{
    FillPresetList();
    SelectPreset(presets.BuiltInNames().front());
    cbxPresetChange();
}

// A window with OnMinimizeNotify leaves it to that callback whether OK hides or closes it;
// otherwise the dialog ends as accepted, which is what the offline filter's exec() waits for.
void TEqualizer10Form::EndAfterAccept()
{
    if (OnMinimizeNotify)
        OnMinimizeNotify();
    else
        accept();
}

// accept and reject both end here. The base call comes first, so the window is already hidden when
// OnCloseNotify runs.
void TEqualizer10Form::done(int aResult)
{
    QDialog::done(aResult);
    active = false;
    if (OnCloseNotify)
        OnCloseNotify();
}

// Drops an over reported before the window appeared, so that it does not set off the alarm now.
void TEqualizer10Form::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    if (report)
        report->Over.store(false, std::memory_order_relaxed);
    if (!initialised) {
        // Set before the timer fires, so that a second showing in between queues nothing. The zero
        // delay lets the window show first and start up from the event loop.
        initialised = true;
        QTimer::singleShot(0, this, [this] { Initialise(true); });
    }
}

// Resetting the count gives an alarm that is already blinking its full length again.
void TEqualizer10Form::StartLevelAlarm()
{
    levelAlarmTag = 0;
    LevelAlarmTimer->start();
}

bool TEqualizer10Form::LevelAlarmRunning() const { return LevelAlarmTimer->isActive(); }

// Each tick toggles the image: on at tick 1, off at 2, on at 3. After 15 ticks of 200 ms, three
// seconds, the alarm ends.
void TEqualizer10Form::LevelAlarmTimerTimer()
{
    LevelAlarmImage->setVisible(!LevelAlarmImage->isVisible());
    LevelAlarmPanel->show();
    if (++levelAlarmTag < LevelAlarmTicks)
        return;
    // Needed because the last tick is an odd one and has just switched the image on.
    LevelAlarmImage->hide();
    LevelAlarmPanel->hide();
    LevelAlarmTimer->stop();
}

// The scale beside the graph: i = 1 is 12 dB at y 8 + 10 + 6 = 24, the height the curve has for 12
// dB once GraphTop is added. Odd steps get the thick mark and a number: 12, 6, 0, -6, -12.
void TEqualizer10Form::PaintTop(QPainter& aCanvas) const
{
    PaintGreyGradient(aCanvas, TopPaintBox->width(), TopPaintBox->height(), 230, 240);
    aCanvas.setPen(Qt::black);
    for (int i = 0; i <= 10; ++i) {
        const int y = GraphTop + 10 * i + 6;
        const int high = i % 2 == 1 ? 3 : 1;
        aCanvas.fillRect(35, y - high / 2, 5, high, Qt::black);
        if (i % 2 == 1)
            aCanvas.drawText(QRect(0, y - 7, 33, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(15 - 3 * i));
    }
}

// One line per dB, 5 pixels apart, from +12 at y 25 down to -12 at y 145; every sixth is darker
// and has its number.
void TEqualizer10Form::PaintSliders(QPainter& aCanvas) const
{
    const int width = SliderPaintBox->width();
    PaintGreyGradient(aCanvas, width, SliderPaintBox->height(), 220, 230);
    for (int i = 0; i <= 24; ++i) {
        const int y = 5 * i + 25;
        const bool labelled = i % 6 == 0;
        aCanvas.setPen(labelled ? QColor(Qt::gray) : QColor(0xC0, 0xC0, 0xC0));
        aCanvas.drawLine(ScaleLeft, y, width - 4, y);
        if (labelled) {
            aCanvas.setPen(Qt::black);
            aCanvas.drawText(QRect(0, y - 7, ScaleLeft - 3, 14), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(12 - i));
        }
    }
}

void TEqualizer10Form::PaintGraph(QPainter& aCanvas) const
{
    const int width = GraphPaintBox->width();
    aCanvas.fillRect(GraphPaintBox->rect(), QColor(0x10, 0x18, 0x40));
    for (int i = 0; i <= 10; ++i) {
        aCanvas.setPen(QPen(i % 5 == 0 ? QColor(0x50, 0x70, 0xC0) : QColor(0x30, 0x40, 0x80), 1, Qt::DotLine));
        aCanvas.drawLine(0, 10 * i + 6, width, 10 * i + 6);
    }
    aCanvas.setPen(QColor(0x30, 0x40, 0x80));
    for (int b = 0; b < TEqualizer10Engine::BandCount; ++b)
        aCanvas.drawLine(BandX(b, width), 0, BandX(b, width), GraphPaintBox->height());
    const std::span<const float> bandPos = engine.BandPos();
    const std::span<const float> response = engine.Response();
    QPolygon curve;
    for (size_t i = 1; i < response.size(); ++i) {
        // The response is a linear factor: 2.0 becomes about 6 dB and is drawn at y 36. Tiny
        // values are set to -100 dB, which avoids the logarithm of 0 and puts the point at y 389,
        // below the visible graph.
        const double db = response[i] <= 0.00001f ? -100.0 : 20.0 * std::log10(double(response[i]));
        curve << QPoint(int(std::lround((width - 28) * double(bandPos[i]) / 9.0)) + 13, DecibelY(db));
    }
    aCanvas.setRenderHint(QPainter::Antialiasing);
    aCanvas.setPen(QPen(QColor(0x80, 0xC0, 0xFF), 2));
    aCanvas.drawPolyline(curve);
    aCanvas.setPen(QPen(QColor(0xFF, 0xFF, 0x80), 4));
    for (int b = 0; b < TEqualizer10Engine::BandCount; ++b) {
        const QPoint centre(int(std::lround(b / 9.0 * (width - 26))) + 13, DecibelY(engine.BandGain(b)));
        aCanvas.drawEllipse(centre, 2, 2);
    }
}

// Both callbacks look for the owner's handler when they run, so the owner can set OnLiveHide and
// OnLiveClose after construction. Without OnLiveHide, minimising closes the window, which reaches
// OnLiveClose through done.
TEqualizer10FormRealTime::TEqualizer10FormRealTime(QWidget* aOwner) : TEqualizer10Form(aOwner)
{
    OnMinimizeNotify = [this] {
        if (OnLiveHide)
            OnLiveHide();
        else
            close();
    };
    OnCloseNotify = [this] {
        if (OnLiveClose)
            OnLiveClose();
    };
    LoadPreset({}, false);
}

void TEqualizer10FormRealTime::ShowRealTimeAt(int aLeft, int aTop)
{
    move(aLeft, aTop);
    show();
}

// The name is also kept for the deferred start-up. Otherwise the first showing would load the
// preset remembered earlier, or the current settings, over this profile.
void TEqualizer10FormRealTime::LoadProfile(const std::string& aName)
{
    SetPresetName(aName);
    LoadPreset(aName, false);
}
