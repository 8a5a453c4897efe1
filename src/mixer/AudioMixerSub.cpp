/*
 * Lays out the channel strips of one mixer destination, keeps them in step with the device, and
 * shows a small window with a line's further switches and lists. Build makes strips from the
 * destination's controls, and Arrange then places or hides them by the ShownStrips bits. Both
 * widgets register with controls as notify windows; a change comes back as a TMixerMessageEvent
 * whose LParam is the control's ID, and that picks the strip or child to update. Strips and window
 * hold borrowed control pointers, so they must be unbound or deleted before the mixer tree goes.
 */
#include "mixer/AudioMixerSub.h"

#include "mixer/AudioMixerElement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool VolumeLikeControl(const TAudioMixerControl& aControl)
{
    switch (aControl.TypeCode) {
    case mctVolume:
    case mctFader:
    case mctSlider:
    case mctBass:
    case mctTreble:
        return true;
    default:
        return false;
    }
}

// Both sides of a comparison are cut to 63 characters, so an item name longer than that can still
// match a line name with the same beginning.
QString Lower63(const std::string& aText) { return QString::fromStdString(aText).left(63).toLower(); }

// The first item whose non-empty name begins the line's short or long name, letter case ignored.
int MatchingItem(const TAudioMixerControl& aSelect, const TAudioMixerLine& aLine)
{
    const QString shortName = Lower63(aLine.ShortName), longName = Lower63(aLine.LongName);
    for (int i = 0; i < aSelect.GetValueCount(); ++i) {
        const QString item = Lower63(aSelect.GetListText(i));
        // An item "Line" matches a line called "Line In". An empty item has to be skipped, because
        // startsWith is true for an empty string and it would match whatever line came along.
        if (!item.isEmpty() && (shortName.startsWith(item) || longName.startsWith(item)))
            return i;
    }
    return -1;
}

}   // namespace

TAudioMixerSub::TAudioMixerSub(QWidget* aOwner) : QWidget(aOwner)
{
    setObjectName("AudioMixerSub");
    setAutoFillBackground(true);
}

// The selector is told first, so that it keeps no pointer to this widget once it is gone.
TAudioMixerSub::~TAudioMixerSub()
{
    if (selectControl)
        selectControl->RemoveNotifyWindow(this);
    FreeStrips();
}

// The strip starts hidden at the left edge; Build binds its controls and Arrange gives it its
// place. Build reads strips by index, so the order of the calls here is the order on screen.
TAudioMixerElement* TAudioMixerSub::AddStrip(TAudioMixerLine* aLine)
{
    auto* strip = new TAudioMixerElement(this);
    strip->move(1, 1);
    strip->hide();
    strip->Line = aLine;
    strips.push_back(strip);
    setMinimumHeight(strip->height() + 2);
    return strip;
}

// Strips come in a fixed order: level controls flagged as the destination's own, then the other
// level controls, then mute-only strips. ShownStrips counts in this order, so changing it changes
// which strips a given bit set shows.
void TAudioMixerSub::Build(TAudioMixerDestination* aDestination, bool aWithSelect)
{
    FreeStrips();
    if (selectControl)
        selectControl->RemoveNotifyWindow(this);
    selectControl = nullptr;
    destination = aDestination;
    std::size_t firstPass = 0;
    for (const bool ofDestinationLine : {true, false}) {
        for (int l = 0; destination && l < destination->GetLineCount(); ++l) {
            TAudioMixerLine* line = destination->GetLine(l);
            for (const auto& control : line->Controls) {
                if (control->IsDestinationControl != ofDestinationLine || !VolumeLikeControl(*control))
                    continue;
                TAudioMixerElement* strip = AddStrip(line);
                strip->SetVolumeControl(control.get());
                // Bass and treble strips get no switch, as muting belongs to the line's level and
                // not to its tone.
                if (control->TypeCode != mctBass && control->TypeCode != mctTreble)
                    for (const auto& mute : line->Controls)
                        if (mute->TypeCode == mctMute)
                            strip->SetMuteControl(mute.get());
                strip->Refresh();
            }
        }
        // Marks where the strips of the second pass begin. The selector is matched from there on,
        // since the destination's own level is not one of the sources to choose.
        if (ofDestinationLine)
            firstPass = strips.size();
    }
    if (strips.empty()) {
        naturalWidth = naturalHeight = 10;
    } else {
        naturalHeight = strips.front()->height() + 2;
        int shown = 0;
        for (std::size_t n = 0; n < strips.size(); ++n)
            shown += Shown(n) ? 1 : 0;
        naturalWidth = std::max(10, shown * strips.front()->width() + 2);
    }
    if (aWithSelect) {
        // The first line that has either kind of selector ends the search. Within one line a
        // mctMux is preferred and a mctMixer is the fallback.
        for (int l = 0; destination && l < destination->GetLineCount() && !selectControl; ++l) {
            TAudioMixerLine* line = destination->GetLine(l);
            selectControl = line->FindControl(mctMux, -1, -1);
            if (!selectControl)
                selectControl = line->FindControl(mctMixer, -1, -1);
        }
        if (selectControl) {
            selectControl->AddNotifyWindow(this);
            for (std::size_t s = firstPass; s < strips.size(); ++s) {
                TAudioMixerElement* strip = strips[s];
                TAudioMixerLine* line = strip->VolumeControl() ? strip->VolumeControl()->Owner() : strip->Line;
                if (const int item = line ? MatchingItem(*selectControl, *line) : -1; item >= 0) {
                    // The item number goes in before the control, so the strip is never bound to
                    // the selector with the default item 0 still in place.
                    strip->SelectItem = item;
                    strip->SetSelectControl(selectControl);
                }
                strip->Refresh();
            }
        }
    }
    for (TAudioMixerElement* strip : strips) {
        TAudioMixerLine* line = strip->Line;
        const bool extra = line && (line->FindControl(mctSingleSelect, -1, -1) || line->FindControl(mctOnOff, -1, -1));
        if (extra)
            strip->SetOnExtra([this](TAudioMixerElement& aStrip) { ShowExtra(aStrip); });
    }
    // Without a selector, lines that have no strip yet get one for each mute control. The test on
    // strips runs before the line's controls are walked, so a line with two mutes gets two strips.
    if (!selectControl)
        for (int l = 0; destination && l < destination->GetLineCount(); ++l) {
            TAudioMixerLine* line = destination->GetLine(l);
            if (std::any_of(strips.begin(), strips.end(), [&](TAudioMixerElement* s) { return s->Line == line; }))
                continue;
            for (const auto& control : line->Controls)
                if (control->TypeCode == mctMute) {
                    TAudioMixerElement* strip = AddStrip(line);
                    strip->SetMuteControl(control.get());
                    strip->Refresh();
                }
        }
}

// Packs the shown strips from x = 1 without gaps. Three shown strips 60 wide land at 1, 61 and 121
// and give a natural width of 182, one pixel of margin on either side.
void TAudioMixerSub::Arrange()
{
    int x = 1, shown = 0;
    for (std::size_t n = 0; n < strips.size(); ++n) {
        TAudioMixerElement* strip = strips[n];
        if (Shown(n)) {
            strip->move(x, 1);
            x += strip->width();
            ++shown;
            // isHidden looks at the strip's own flag, so this also works while the parent is not
            // on screen; isVisible would be false for every strip then.
            if (strip->isHidden())
                strip->show();
        } else if (!strip->isHidden()) {
            strip->HideStrip();
        }
    }
    naturalWidth = strips.empty() ? 10 : std::max(10, shown * strips.front()->width() + 2);
}

void TAudioMixerSub::RefreshAll()
{
    for (TAudioMixerElement* strip : strips)
        strip->Refresh();
}

void TAudioMixerSub::FreeStrips()
{
    for (TAudioMixerElement* strip : strips) {
        // Unbinding comes before the delete, while the strip can still reach its controls.
        strip->Unbind();
        delete strip;
    }
    strips.clear();
}

void TAudioMixerSub::HideAll()
{
    hide();
    for (TAudioMixerElement* strip : strips)
        strip->HideStrip();
}

void TAudioMixerSub::ShowExtra(TAudioMixerElement& aStrip)
{
    if (!aStrip.Line)
        return;
    // No pointer is kept: the form has WA_DeleteOnClose and goes by itself when it closes.
    auto* extra = new TAudioMixerExtraForm(this);
    extra->Setup(aStrip.Line);
    QPoint at = aStrip.mapToGlobal(QPoint(0, aStrip.height()));
    if (const QScreen* screen = QApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // Pulls the window back from the right and bottom edges. With the right edge at 1919 and a
        // width of 200, x is at most 1719.
        at.setX(std::min(at.x(), area.right() - extra->width()));
        at.setY(std::min(at.y(), area.bottom() - extra->height()));
    }
    extra->move(at);
    extra->OnCloseNotify = [this](bool aRefocus) {
        if (aRefocus) {
            window()->activateWindow();
            window()->raise();
        }
    };
    extra->show();
}

void TAudioMixerSub::customEvent(QEvent* aEvent)
{
    if (aEvent->type() != TMixerMessageEvent::EventType())
        return;
    const auto id = std::uint32_t(static_cast<TMixerMessageEvent*>(aEvent)->Message.LParam);
    // The loop does not stop at the first hit, because several strips can share the one selector.
    // The else-if chain gives a strip at most one update per message.
    for (TAudioMixerElement* strip : strips) {
        if (strip->VolumeControl() && strip->VolumeControl()->ControlID == id)
            strip->UpdateVolume();
        else if (strip->MuteControl() && strip->MuteControl()->ControlID == id)
            strip->UpdateMute();
        else if (strip->SelectControl() && strip->SelectControl()->ControlID == id)
            strip->UpdateSelect();
    }
}

void TAudioMixerSub::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    Arrange();
}

// --- TAudioMixerExtraForm ---

TAudioMixerExtraForm::TAudioMixerExtraForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowStaysOnTopHint), scanHeightTimer(new QTimer(this)),
      scanForeGroundTimer(new QTimer(this))
{
    setObjectName("AudioMixerExtraForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(221, 221, 221));
    setPalette(colours);
    scanHeightTimer->setInterval(100);
    connect(scanHeightTimer, &QTimer::timeout, this, [this] { adjustSize(); });
    scanForeGroundTimer->setInterval(500);
    // WindowDeactivate reaches the form just after it has been active. This poll also closes a
    // form that never got the focus while another window of the program has it.
    connect(scanForeGroundTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !isActiveWindow() && QApplication::activeWindow())
            close();
    });
    scanForeGroundTimer->start();
}

TAudioMixerExtraForm::~TAudioMixerExtraForm()
{
    for (auto& [control, child] : children)
        control->RemoveNotifyWindow(this);
    // Runs after the close, when the deferred deletion takes place, and passes on whether the
    // focus should return to the mixer window.
    if (OnCloseNotify)
        OnCloseNotify(refocus);
}

// Call it once per form, since it installs the layout. Switches come first, then the lists with
// their names beneath.
void TAudioMixerExtraForm::Setup(TAudioMixerLine* aLine)
{
    line = aLine;
    setWindowTitle(QString::fromStdString(line->LongName));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QFrame(this);
    top->setFrameShape(QFrame::Panel);
    top->setFrameShadow(QFrame::Sunken);
    top->setFixedHeight(40);
    auto* ok = new QPushButton("Ok", top);
    ok->setObjectName("BtnOk");
    ok->setDefault(true);
    auto* topRow = new QHBoxLayout(top);
    topRow->addStretch();
    topRow->addWidget(ok);
    topRow->addStretch();
    connect(ok, &QPushButton::clicked, this, [this] {
        closeRequested = true;
        refocus = true;
        close();
    });
    column->addWidget(top);
    for (const auto& control : line->Controls) {
        if (control->TypeCode != mctOnOff)
            continue;
        auto* box = new QCheckBox(QString::fromStdString(control->LongName), this);
        // The state is set before the signal is connected, so filling the form writes nothing to
        // the device.
        box->setChecked(control->GetValue(0) > 0);
        TAudioMixerControl* target = control.get();
        connect(box, &QCheckBox::toggled, this, [this, target](bool aOn) {
            if (!updating)
                target->SetValue(0, aOn ? 1 : 0);
        });
        control->AddNotifyWindow(this);
        children.emplace_back(target, box);
        column->addWidget(box);
    }
    for (const auto& control : line->Controls) {
        if (control->TypeCode != mctSingleSelect)
            continue;
        auto* list = new QComboBox(this);
        for (int i = 0; i < control->GetValueCount(); ++i)
            list->addItem(QString::fromStdString(control->GetListText(i)));
        TAudioMixerControl* target = control.get();
        children.emplace_back(target, list);
        // UpdateChild finds the list through children, so the pair must be added first.
        UpdateChild(*target);
        connect(list, &QComboBox::currentIndexChanged, this, [this, target](int aIndex) {
            if (updating)
                return;
            // A single-select is written as a whole set: with four items, index 2 gives 0, 0, 1,
            // 0. Index -1 clears them all.
            for (int i = 0; i < target->GetValueCount(); ++i)
                target->Values[std::size_t(i)] = 0;
            if (aIndex >= 0 && aIndex < target->GetValueCount())
                target->Values[std::size_t(aIndex)] = 1;
            target->WriteValues();
        });
        control->AddNotifyWindow(this);
        column->addWidget(list);
        column->addWidget(new QLabel(QString::fromStdString(control->LongName), this));
    }
    scanHeightTimer->start();
}

void TAudioMixerExtraForm::UpdateChild(TAudioMixerControl& aControl)
{
    // While this is set, the handlers connected in Setup return without writing, so news from the
    // device is not sent back to it.
    updating = true;
    for (auto& [control, child] : children) {
        if (control != &aControl)
            continue;
        if (auto* box = qobject_cast<QCheckBox*>(child))
            box->setChecked(control->GetValue(0) > 0);
        else if (auto* list = qobject_cast<QComboBox*>(child)) {
            // If several items are on, the last one wins; if none is, -1 leaves the list without a
            // choice.
            int chosen = -1;
            for (int i = 0; i < control->GetValueCount(); ++i)
                if (control->GetValue(i) > 0)
                    chosen = i;
            list->setCurrentIndex(chosen);
        }
    }
    updating = false;
}

void TAudioMixerExtraForm::customEvent(QEvent* aEvent)
{
    if (aEvent->type() != TMixerMessageEvent::EventType())
        return;
    const auto id = std::uint32_t(static_cast<TMixerMessageEvent*>(aEvent)->Message.LParam);
    for (auto& [control, child] : children)
        if (control->ControlID == id) {
            UpdateChild(*control);
            break;
        }
}

bool TAudioMixerExtraForm::event(QEvent* aEvent)
{
    if (aEvent->type() == QEvent::WindowDeactivate) {
        // Plain loss of focus leaves refocus false, so the window the user has switched to is not
        // pushed back.
        if (closeRequested)
            refocus = true;
        close();
    }
    return QWidget::event(aEvent);
}
