/*
 * Builds one generator panel and keeps its controls and its signal engine in step. The handlers
 * pass typed or dragged values to the engine, while the waveform is read back from the button
 * states by UpdateWaveform, so code that moves a button has to call that afterwards. Frequency and
 * volume are each shown by a scroll bar and an edit; the updating flag stops one from rewriting
 * the other while the program moves it. The owner sets the rate, calls Start, then pulls frames
 * with NextFrame.
 */
#include "effects/generator/ArvSignalGenerator.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int WaveformGroup = 1;
// In dB. The edit shows it as 20, the scroll bar holds it negated as -20.
constexpr int DefaultAttenuation = 20;

// Backspace, "-", "." and the digits pass; any other key is refused.
void AcceptNumberKeys(QLineEdit* aEdit)
{
    aEdit->setValidator(new QRegularExpressionValidator(QRegularExpression("[-.0-9]*"), aEdit));
}

// Drops the decimals of a whole number: 1000 gives "1000.00" and then "1000", while 440.5 stays
// "440.50".
QString FrequencyText(double aFrequency)
{
    QString text = QString::number(aFrequency, 'f', 2);
    if (text.endsWith(".00"))
        text.chop(3);
    return text;
}

}   // namespace

TSignalGeneratorForm::TSignalGeneratorForm(QWidget* aParent, int aNumber) : QFrame(aParent), number(aNumber)
{
    setObjectName("SignalGeneratorForm");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 2, 3, 2);
    grid->setSpacing(2);

    TitlePanel = NamedComponent(new QLabel(this), "TitlePanel");
    TitlePanel->setFrameShape(QFrame::Panel);
    TitlePanel->setFrameShadow(QFrame::Sunken);
    BtnClose = NamedComponent(new QToolButton(this), "BtnClose");
    BtnClose->setText("x");
    BtnClose->setToolTip("#HintBtnClose");
    BtnClose->setAutoRaise(true);
    // Takes the same way as a close from the owner: closeEvent notifies, stops the signal and
    // leaves the panel hidden.
    connect(BtnClose, &QToolButton::clicked, this, &QWidget::close);
    auto* title = new QHBoxLayout;
    title->addWidget(TitlePanel, 1);
    title->addWidget(BtnClose);
    grid->addLayout(title, 0, 0, 1, 6);

    const auto waveformButton = [this](const char* aName, const char* aCaption) {
        auto* button = NamedComponent(new TVclxToolBarButton(this), aName);
        button->setText(QString("#") + aCaption);
        button->setToolTip(QString("#Hint") + aName);
        button->SetGroupIndex(WaveformGroup);
        // With no button down UpdateWaveform selects no waveform, which is how a panel is silenced
        // while it stays open.
        button->SetAllowAllUp(true);
        return button;
    };
    BtnSinus = waveformButton("BtnSinus", "Sine");
    BtnRect = waveformButton("BtnRect", "Square");
    BtnTriangle = waveformButton("BtnTriangle", "Triangle");
    BtnNoise = waveformButton("BtnNoise", "Noise");
    BtnFile = waveformButton("BtnFile", "File");
    auto* waveforms = new QHBoxLayout;
    for (TVclxToolBarButton* button : {BtnSinus, BtnRect, BtnTriangle, BtnNoise}) {
        waveforms->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, &TSignalGeneratorForm::WaveformClick);
    }
    waveforms->addWidget(BtnFile);
    connect(BtnFile, &QAbstractButton::clicked, this, &TSignalGeneratorForm::BtnFileClick);
    grid->addLayout(waveforms, 1, 0, 1, 6);

    FrequencyScrollBar = NamedComponent(new QScrollBar(Qt::Horizontal, this), "FrequencyScrollBar");
    FrequencyScrollBar->setPageStep(100);
    // Shares the grid cells of the frequency scroll bar. UpdateWaveform shows one of the two, or
    // neither for noise.
    FilePanel = NamedComponent(new QLabel(this), "FilePanel");
    FilePanel->setFrameShape(QFrame::Panel);
    FilePanel->setFrameShadow(QFrame::Sunken);
    FilePanel->hide();
    edFrequency = NamedComponent(new QLineEdit(this), "edFrequency");
    HzLabel = NamedComponent(new QLabel("Hz", this), "HzLabel");
    grid->addWidget(FrequencyScrollBar, 2, 0, 1, 4);
    grid->addWidget(FilePanel, 2, 0, 1, 4);
    grid->addWidget(edFrequency, 2, 4);
    grid->addWidget(HzLabel, 2, 5);

    grid->addWidget(NamedComponent(new QLabel("#Phase", this), "PhaseLabel"), 3, 0);
    edPhase = NamedComponent(new QLineEdit("0", this), "edPhase");
    grid->addWidget(edPhase, 3, 1);
    cbLeft = NamedComponent(new QCheckBox("#Left", this), "cbLeft");
    cbRight = NamedComponent(new QCheckBox("#Right", this), "cbRight");
    cbLeft->setChecked(true);
    cbRight->setChecked(true);
    grid->addWidget(cbLeft, 3, 2, 1, 2);
    grid->addWidget(cbRight, 3, 4, 1, 2);

    grid->addWidget(NamedComponent(new QLabel("#Volume", this), "VolumeLabel"), 4, 0);
    VolumeScrollBar = NamedComponent(new QScrollBar(Qt::Horizontal, this), "VolumeScrollBar");
    // The position is the negated attenuation, so the right end, 0, is full level and the left end
    // is 100 dB down.
    VolumeScrollBar->setRange(-100, 0);
    VolumeScrollBar->setValue(-DefaultAttenuation);
    VolumeEdit = NamedComponent(new QLineEdit(QString::number(DefaultAttenuation), this), "VolumeEdit");
    grid->addWidget(VolumeScrollBar, 4, 1, 1, 3);
    grid->addWidget(VolumeEdit, 4, 4);
    grid->addWidget(new QLabel("dB", this), 4, 5);
    for (QLineEdit* edit : {edFrequency, edPhase, VolumeEdit}) {
        AcceptNumberKeys(edit);
        edit->setMaximumWidth(60);
        edit->installEventFilter(this);
    }

    // textEdited reports typing but not setText, so the program can fill an edit without coming
    // back here. A scroll bar's valueChanged reports both, which is why its changes by program are
    // made under the updating flag.
    connect(edFrequency, &QLineEdit::textEdited, this, &TSignalGeneratorForm::edFrequencyChange);
    connect(FrequencyScrollBar, &QScrollBar::valueChanged, this, &TSignalGeneratorForm::FrequencyScrollBarChange);
    connect(edPhase, &QLineEdit::textEdited, this, &TSignalGeneratorForm::edPhaseChange);
    connect(VolumeEdit, &QLineEdit::textEdited, this, &TSignalGeneratorForm::VolumeEditChange);
    connect(VolumeScrollBar, &QScrollBar::valueChanged, this, &TSignalGeneratorForm::VolumeScrollBarChange);
    connect(cbLeft, &QCheckBox::toggled, this, [this](bool aOn) { engine.Left = aOn; });
    connect(cbRight, &QCheckBox::toggled, this, [this](bool aOn) { engine.Right = aOn; });

    texts = new TTxtRscAdapter(this, "arvspecial.txr");
    engine.SetAttenuation(DefaultAttenuation);
    // The rate comes before the frequency: a new scroll bar ends at 99, and 1000 would be cut to
    // that until the maximum is raised to 22050. The texts above must exist before UpdateTitle
    // asks for them.
    SetSampleRate(44100);
    SetFrequency(1000);
    UpdateWaveform();
    UpdateTitle();
}

void TSignalGeneratorForm::SetSampleRate(double aRate)
{
    engine.SetSampleRate(aRate);
    // A lowered maximum can move the bar and fire valueChanged; without the flag the handler would
    // replace the frequency and its text by the bar's whole number. The former flag is put back
    // rather than false, so an outer update stays in force.
    const bool wasUpdating = std::exchange(updating, true);
    FrequencyScrollBar->setMaximum(int(aRate) / 2);   // lowers a position above it
    updating = wasUpdating;
}

void TSignalGeneratorForm::SetFrequency(double aFrequency)
{
    engine.SetFrequency(aFrequency);
    const bool wasUpdating = std::exchange(updating, true);
    // Read back from the engine, which has held the value to half the rate. The bar takes whole
    // hertz, the edit keeps two decimals.
    FrequencyScrollBar->setValue(int(std::nearbyint(engine.Frequency())));
    edFrequency->setText(FrequencyText(engine.Frequency()));
    updating = wasUpdating;
}

void TSignalGeneratorForm::Start()
{
    engine.Start();
    UpdateWaveform();
}

void TSignalGeneratorForm::Stop()
{
    for (TVclxToolBarButton* button : {BtnSinus, BtnRect, BtnTriangle, BtnNoise, BtnFile})
        button->SetDown(false);
    // Closed before the two updates: the title adds the file name as long as a file is open.
    engine.CloseFile();
    UpdateWaveform();
    UpdateTitle();
}

// A hidden panel does not ask its engine at all, so the counter stands still too. Qt also reports
// a panel as not visible while a parent window is hidden.
TStereoSample TSignalGeneratorForm::NextFrame() { return isVisible() ? engine.NextFrame() : TStereoSample{0, 0}; }

void TSignalGeneratorForm::UpdateWaveform()
{
    TSignalWaveform waveform = TSignalWaveform::None;
    if (BtnSinus->Down())
        waveform = TSignalWaveform::Sine;
    else if (BtnRect->Down())
        waveform = TSignalWaveform::Square;
    else if (BtnTriangle->Down())
        waveform = TSignalWaveform::Triangle;
    else if (BtnNoise->Down())
        waveform = TSignalWaveform::Noise;
    else if (BtnFile->Down())
        waveform = TSignalWaveform::WaveFile;
    engine.SetWaveform(waveform);
    // Asked back from the engine, which turns WaveFile into None when no file is open. With the
    // file button down but no file, file is false and tone is true, so the frequency row shows
    // instead of the file panel.
    const bool file = engine.Waveform() == TSignalWaveform::WaveFile;
    const bool tone = !file && waveform != TSignalWaveform::Noise;
    FrequencyScrollBar->setVisible(tone);
    edFrequency->setVisible(tone);
    HzLabel->setVisible(tone);
    FilePanel->setVisible(file);
}

void TSignalGeneratorForm::UpdateTitle()
{
    QString text = " " + texts->Text("SignalGenerator") + " " + QString::number(number);
    // fileName may hold a name that failed to open, so the open file decides, not the text.
    if (engine.FileOpen())
        text += " : " + fileName.toLower();
    TitlePanel->setText(text);
}

void TSignalGeneratorForm::WaveformClick() { UpdateWaveform(); }

void TSignalGeneratorForm::BtnFileClick()
{
    // The click has already changed the button: up means the user has let go of the file.
    if (!BtnFile->Down()) {
        engine.CloseFile();
        UpdateWaveform();
        UpdateTitle();
        return;
    }
    QFileDialog dialog(this, texts->Text("OpenWaveFile"), QString::fromStdString(folder), "*.wav");
    dialog.setObjectName("SignalGeneratorOpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("wav");
    dialog.selectFile("*.wav");
    QString chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().front();
    // Reached after a cancelled dialog as well, so cancelling gives up the file that was open
    // before.
    engine.CloseFile();
    if (!chosen.isEmpty()) {
        std::string why;
        if (engine.OpenFile(chosen.toStdString(), why))
            FilePanel->setText(texts->Text("WaveFile"));
        else
            QMessageBox::warning(this, texts->Text("ErrorTitle"),
                                 texts->Text("ErrWaveFile") + "\n" + chosen + "\n" + QString::fromStdString(why));
    }
    fileName = QFileInfo(chosen).fileName();
    // The button follows the outcome: it comes up again after a cancelled dialog or a file that
    // would not open. UpdateWaveform reads it next, so it has to be set first.
    BtnFile->SetDown(engine.FileOpen());
    UpdateWaveform();
    UpdateTitle();
}

void TSignalGeneratorForm::edFrequencyChange(const QString& aText)
{
    bool number = false;
    double value = aText.toDouble(&number);
    // A text that is no number or lies outside 0 to half the rate counts as 0 Hz: at 44100, typing
    // 30000 moves the bar to 0. The typed text is left as it is.
    if (!number || value < 0 || value > engine.SampleRate() / 2)
        value = 0;
    engine.SetFrequency(value);
    // Without the flag the bar's handler would overwrite the text during typing, turning "440.5"
    // into "440".
    const bool wasUpdating = std::exchange(updating, true);
    FrequencyScrollBar->setValue(int(std::nearbyint(value)));
    updating = wasUpdating;
}

void TSignalGeneratorForm::FrequencyScrollBarChange(int aPosition)
{
    if (updating)
        return;
    engine.SetFrequency(aPosition);
    edFrequency->setText(QString::number(aPosition));
}

void TSignalGeneratorForm::edPhaseChange(const QString& aText)
{
    bool number = false;
    // A half-typed number such as "-" keeps the former phase, whereas the frequency and volume
    // edits fall back to 0 Hz and to 100 dB down.
    if (const double value = aText.toDouble(&number); number)
        engine.SetPhase(value);
}

void TSignalGeneratorForm::VolumeEditChange(const QString& aText)
{
    bool number = false;
    const double value = aText.toDouble(&number);
    // Rounded to whole dB and negated for the bar: "12.5" gives -13. "-5" would give 5 and is held
    // to 0, full level; a text that is no number gives -100.
    const int position = number ? std::clamp(-int(std::lround(value)), -100, 0) : -100;
    const bool wasUpdating = std::exchange(updating, true);
    VolumeScrollBar->setValue(position);
    updating = wasUpdating;
    // Set here as well because the bar sends no valueChanged when its position stays the same.
    engine.SetAttenuation(-position);
}

void TSignalGeneratorForm::VolumeScrollBarChange(int aPosition)
{
    // Runs even while updating, since it sets the same level the caller wants; the flag protects
    // just the text being typed.
    engine.SetAttenuation(-aPosition);
    if (!updating)
        VolumeEdit->setText(QString::number(-aPosition));
}

void TSignalGeneratorForm::showEvent(QShowEvent* aEvent)
{
    QFrame::showEvent(aEvent);
    UpdateTitle();
    // Carries buttons set while the panel was hidden to the engine, such as the sine button that
    // BtnSigGenClick puts down before showing it.
    UpdateWaveform();
}

void TSignalGeneratorForm::closeEvent(QCloseEvent* aEvent)
{
    // Only hidden: the specials window owns the panel and shows it again.
    if (OnCloseNotify)
        OnCloseNotify(*this);
    // Leaves all waveform buttons up, so a panel opened again starts with the sine that
    // BtnSigGenClick chooses.
    Stop();
    QFrame::closeEvent(aEvent);
}

bool TSignalGeneratorForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A borderless child: a click into an edit brings the panel to the front.
    if (aEvent->type() == QEvent::MouseButtonPress) {
        raise();
        // The cast holds because the filter is installed on the three edits alone. The event still
        // goes on to the edit, which places its cursor.
        static_cast<QWidget*>(aWatched)->setFocus();
    }
    return QFrame::eventFilter(aWatched, aEvent);
}
