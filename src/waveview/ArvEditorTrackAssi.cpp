/*
 * Shows a track list with action buttons and passes the user's choices to one callback. Calls from
 * the owner fill the list, and a counter, listTag, is raised meanwhile so that such changes are
 * not taken for the user's. A second flag separates clicks that moved the selection from clicks on
 * the line already chosen, so each is reported once. The window's place, height and Auto setting
 * are read on construction and written on closing.
 */
#include "waveview/ArvEditorTrackAssi.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* WindowSection = "Window";
constexpr const char* RectKey = "TrackWizard";
constexpr const char* AutoKey = "TrackWizardAuto";
constexpr int UnsetSize = 51;   // a stored width or height below this was never a real window
// Divides the columns of a line. SetFirstTrackNumber finds the end of the number by the first
// blank, so the gap must begin with one and the number must contain none.
const QString Gap = QStringLiteral("  ");

QString NumberText(int aNumber) { return QString::fromStdString(ZeroPad(aNumber, 2)); }

// Negative times show as zero, for instance the length of a track whose stop lies well before its
// start.
QString TimeText(int64_t aMs) { return QString::fromStdString(FormatMinSecMs(std::max<int64_t>(aMs, 0))); }

// Falls back to the primary screen, and to an empty rectangle when there is no screen at all.
QRect ScreenRect(const QWidget* aWindow)
{
    const QScreen* screen = aWindow->screen() ? aWindow->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}   // namespace

TArvEditorTrackAssistentForm::TArvEditorTrackAssistentForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ArvEditorTrackAssistentForm"));
    setWindowTitle(QStringLiteral("#TrackAssistent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // The list shows its columns in a fixed font, so the captions can stand above them.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(fixed);
    TopPanel = NamedComponent(new QWidget(this), "TopPanel");
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(1);
    auto* captions = new QHBoxLayout;
    captions->setSpacing(0);
    LabelTracks = NamedComponent(new QLabel(QStringLiteral("#Tracks"), TopPanel), "LabelTracks");
    LabelPosition = NamedComponent(new QLabel(QStringLiteral("#Position"), TopPanel), "LabelPosition");
    LabelLength = NamedComponent(new QLabel(QStringLiteral("#Length"), TopPanel), "LabelLength");
    // Measured with the list's font on a sample of the column and its gap, so each caption is at
    // least as wide as the column below it.
    LabelTracks->setMinimumWidth(metrics.horizontalAdvance(NumberText(0) + Gap));
    LabelPosition->setMinimumWidth(metrics.horizontalAdvance(TimeText(0) + Gap));
    captions->addSpacing(4);
    captions->addWidget(LabelTracks);
    captions->addWidget(LabelPosition);
    captions->addWidget(LabelLength, 1);
    top->addLayout(captions);
    ListBox = NamedComponent(new QListWidget(TopPanel), "ListBox");
    ListBox->setFont(fixed);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setMinimumHeight(metrics.height() * 8);
    top->addWidget(ListBox, 1);
    LabelUncovered = NamedComponent(new QLabel(TopPanel), "LabelUncovered");
    LabelUncovered->setWordWrap(true);
    LabelUncovered->hide();
    top->addWidget(LabelUncovered);
    layout->addWidget(TopPanel, 1);

    BottomPanel = NamedComponent(new QWidget(this), "BottomPanel");
    auto* grid = new QGridLayout(BottomPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    BtnStart = NamedComponent(new QPushButton(QStringLiteral("#BtnStart"), BottomPanel), "BtnStart");
    BtnStop = NamedComponent(new QPushButton(QStringLiteral("#BtnStop"), BottomPanel), "BtnStop");
    BtnSplit = NamedComponent(new QPushButton(QStringLiteral("#BtnSplit"), BottomPanel), "BtnSplit");
    BtnDelete = NamedComponent(new QPushButton(QStringLiteral("#BtnDelete"), BottomPanel), "BtnDelete");
    BtnClear = NamedComponent(new QPushButton(QStringLiteral("#BtnClear"), BottomPanel), "BtnClear");
    BtnBack = NamedComponent(new QPushButton(QStringLiteral("#BtnBack"), BottomPanel), "BtnBack");
    cbAuto = NamedComponent(new QCheckBox(QStringLiteral("#cbAuto"), BottomPanel), "cbAuto");
    grid->addWidget(BtnStart, 0, 0);
    grid->addWidget(BtnStop, 0, 1);
    grid->addWidget(BtnSplit, 0, 2);
    grid->addWidget(BtnDelete, 1, 0);
    grid->addWidget(BtnClear, 1, 1);
    // Back and Auto come last, so that hiding them takes their row away.
    grid->addWidget(BtnBack, 2, 0, 1, 2);
    grid->addWidget(cbAuto, 2, 2);
    layout->addWidget(BottomPanel);

    // The codes are counted up along the button list, so its order must match TAction: Start 0,
    // Stop 1, Split 2, Delete 3, Clear 4, Back 5. Each lambda keeps its own copy of the code.
    int action = ActStart;
    for (QPushButton* b : {BtnStart, BtnStop, BtnSplit, BtnDelete, BtnClear, BtnBack})
        connect(b, &QPushButton::clicked, this, [this, code = action++] { SendAction(code, 0); });
    connect(ListBox, &QListWidget::currentRowChanged, this, &TArvEditorTrackAssistentForm::ListRowChanged);
    connect(ListBox, &QListWidget::itemClicked, this, &TArvEditorTrackAssistentForm::ListBoxClick);
    // Mouse presses in a list widget arrive at its viewport, not at the widget itself, so the
    // filter has to sit there.
    ListBox->viewport()->installEventFilter(this);

    Texts = new TTxtRscAdapter(this, "arveditortrackassi.txr");
    // Taken after the texts are loaded, so that the size fits the real captions. ReadPlacement
    // needs both designed sizes and therefore runs after them.
    adjustSize();
    designedWidth = width();
    designedHeight = height();
    setFixedWidth(designedWidth);
    setMinimumHeight(designedHeight);
    ReadPlacement();
    cbAuto->setChecked(ReadBoolFromFile(ConfigFileName(), WindowSection, AutoKey, true));
}

// Judges the two directions separately: a stored width below UnsetSize centres the window across,
// a stored height below it centres it down. The stored width serves only for this test, as the
// window is always designedWidth wide.
void TArvEditorTrackAssistentForm::ReadPlacement()
{
    const TCfgRect r = ReadRectFromFile(ConfigFileName(), WindowSection, RectKey);
    const QRect screen = ScreenRect(this);
    int h = designedHeight;
    const int left = r.Right - r.Left < UnsetSize ? screen.width() / 2 - designedWidth / 2 : r.Left;
    int top = screen.height() / 2 - h / 2;
    if (r.Bottom - r.Top >= UnsetSize) {
        top = r.Top;
        // Stored as the last pixel row, as written on closing.
        h = r.Bottom - r.Top + 1;
    }
    move(left, top);
    resize(designedWidth, std::max(h, designedHeight));
    KeepWindowOnScreen(*this);
}

void TArvEditorTrackAssistentForm::KeepOnScreen() { KeepWindowOnScreen(*this); }

// Leaves the list with the given number of lines, a negative number counting as 0. Going from 5 to
// 3 drops the first two, and the others move up with their old texts until SetTrackLine rewrites
// them.
void TArvEditorTrackAssistentForm::SetTrackCount(int aCount)
{
    // Removing the chosen line changes the current row, which would otherwise be reported as a
    // choice. A counter rather than a flag, so that such sections may nest.
    ++listTag;
    // takeItem gives the item up to the caller, so it must be deleted here.
    while (ListBox->count() > std::max(aCount, 0))
        delete ListBox->takeItem(0);
    while (ListBox->count() < aCount)
        ListBox->addItem(QString());
    --listTag;
}

void TArvEditorTrackAssistentForm::SetTrackLine(int aIndex, int64_t aStartMs, int64_t aStopMs)
{
    if (aIndex < 1 || aIndex > ListBox->count())
        return;
    ++listTag;
    // With firstTrackNumber 5, index 2 shows number 6. The stop time belongs to the track, hence
    // the 1 added: 1000 to 2999 is a length of 2000 ms.
    ListBox->item(aIndex - 1)
        ->setText(NumberText(aIndex + firstTrackNumber - 1) + Gap + TimeText(aStartMs) + Gap +
                  TimeText(aStopMs - aStartMs + 1));
    --listTag;
}

void TArvEditorTrackAssistentForm::SetTrackLineOfFrames(int aIndex, int64_t aStart, int64_t aStop, int aFrequency)
{
    // At 44100 frames a second, frame 22050 becomes 500 ms. The rate must not be 0.
    const auto ms = [aFrequency](int64_t aFrame) { return std::llround(double(aFrame) * 1000.0 / aFrequency); };
    SetTrackLine(aIndex, ms(aStart), ms(aStop));
}

void TArvEditorTrackAssistentForm::SelectTrack(int aIndex)
{
    ++listTag;
    // Row -1 clears the current line; the list counts from 0, the owner from 1.
    ListBox->setCurrentRow(aIndex >= 1 && aIndex <= ListBox->count() ? aIndex - 1 : -1);
    --listTag;
}

void TArvEditorTrackAssistentForm::SetUncoveredTail(int64_t aStartMs, int64_t aStopMs)
{
    LabelUncovered->setVisible(aStartMs >= 0);
    // The stop is included here too: 60000 to 60999 shows a length of 1000 ms.
    LabelUncovered->setText(aStartMs < 0 ? QString()
                                         : Texts->Text("UncoveredTail") + u' ' + TimeText(aStartMs) + Gap +
                                               TimeText(aStopMs - aStartMs + 1));
}

// Replaces only the text before the first blank and keeps the times, which the window does not
// store elsewhere. Lines that are still empty have no blank and are passed over; SetTrackLine
// numbers them later.
void TArvEditorTrackAssistentForm::SetFirstTrackNumber(int aNumber)
{
    if (aNumber == firstTrackNumber)
        return;
    firstTrackNumber = aNumber;
    ++listTag;
    for (int i = 0; i < ListBox->count(); ++i) {
        QListWidgetItem* item = ListBox->item(i);
        const qsizetype blank = item->text().indexOf(u' ');
        if (blank >= 0)
            item->setText(NumberText(i + aNumber) + item->text().mid(blank));
    }
    --listTag;
}

void TArvEditorTrackAssistentForm::HideBackAndAuto()
{
    BtnBack->hide();
    cbAuto->hide();
}

// Only the caption of Back changes; the button still sends ActBack, and the owner must give it the
// other meaning. The hidden Auto box keeps its state, which IsAuto still returns and closing still
// writes.
void TArvEditorTrackAssistentForm::SetExpressForm()
{
    BtnBack->setText(Texts->Text("SplitTracks"));
    setWindowTitle(Texts->Text("TrackExpressAssistent"));
    cbAuto->hide();
}

bool TArvEditorTrackAssistentForm::IsAuto() const { return cbAuto->isChecked(); }

void TArvEditorTrackAssistentForm::SendAction(int aAction, int aTrack)
{
    if (OnTrackAction)
        OnTrackAction(*this, aAction, aTrack);
}

// A change of the chosen line by mouse or keys is the user's choice; the window's own changes
// are not.
void TArvEditorTrackAssistentForm::ListRowChanged()
{
    if (listTag != 0)
        return;
    // Set before reporting, so that the itemClicked that follows the same press finds it and stays
    // silent. Without a current line the row is -1 and the track sent is 0.
    rowChangedByPress = true;
    SendAction(ActListClick, ListBox->currentRow() + 1);
}

// A click on the line already chosen changes nothing in the list but is reported all the same.
void TArvEditorTrackAssistentForm::ListBoxClick()
{
    if (!rowChangedByPress && listTag == 0)
        SendAction(ActListClick, ListBox->currentRow() + 1);
}

bool TArvEditorTrackAssistentForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // The filter sees the press before the list does. The flag is cleared first, then set by
    // ListRowChanged if the press moves the selection, and read by ListBoxClick on release. The
    // press itself is passed on.
    if (aWatched == ListBox->viewport() && aEvent->type() == QEvent::MouseButtonPress)
        rowChangedByPress = false;
    return QWidget::eventFilter(aWatched, aEvent);
}

void TArvEditorTrackAssistentForm::closeEvent(QCloseEvent* aEvent)
{
    // Right and bottom are the last pixels inside, as ReadPlacement expects: y 100 with height 300
    // is stored as bottom 399.
    const TCfgRect placement{x(), y(), x() + width() - 1, y() + height() - 1};
    const bool rectWritten = WriteRectToFile(ConfigFileName(), WindowSection, RectKey, placement);
    // Both values are written even if the first write fails, and one message covers either
    // failure.
    if (!WriteBoolToFile(ConfigFileName(), WindowSection, AutoKey, cbAuto->isChecked()) || !rectWritten)
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    QWidget::closeEvent(aEvent);
    // The owner is told last, when the settings have been dealt with and the base class has
    // handled the event.
    if (OnAssistantClose)
        OnAssistantClose(*this);
}
