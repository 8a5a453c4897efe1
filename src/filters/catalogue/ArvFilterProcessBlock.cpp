/*
 * Turns the name in a recorder slot into a live engine, makes the window that edits that engine,
 * and runs engines over blocks of sound. A name is tried as a built-in id first and as a plug-in's
 * short name after that. Engine and editor are made separately, so sound can run with no window;
 * the editor is given the engine that is already running. An engine is begun, passed blocks and
 * ended, and success is read from its LiveFailure after the step. TRealTimeFilterRun chains
 * several begun engines and holds them weakly, so their owner decides how long they live.
 */
#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "controls/WindowOnScreen.h"
#include "filters/catalogue/ArvFilter.h"
#include "filterengines/catalogue/BuiltInFilterEngines.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
#include "filterengines/vst/ArvFilterPluginVSTLive.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "foundation/ArvCfgKeys.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// The built-in effects and filters that run live in a recorder slot.
constexpr std::array<const char*, 8> RealTimeIds = {"fiStereoExpander", "fiEqu",     "fiReverb",  "fiEcho",
                                                    "fiVibratoTremolo", "fiDynamic", "fiLimiter", "fiFFTDNR"};

bool SameId(const std::string& aLeft, const char* aRight)
{
    // Letter case is ignored: "FILIMITER" matches "fiLimiter".
    return QString::fromStdString(aLeft).compare(QLatin1String(aRight), Qt::CaseInsensitive) == 0;
}

// The null test comes first, so the functions below can pass on a missing engine unchecked.
bool RunsLive(const TLiveEngine* aEngine) { return aEngine && aEngine->RunsLive(); }

// Ends Loop when the watched window is hidden; a minimised window stays visible.
class THiddenWatch final : public QObject {
public:
    explicit THiddenWatch(QEventLoop& aLoop) : loop(aLoop) {}

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        // Minimising can also send a Hide event while isVisible stays true; testing both keeps the
        // loop running then.
        if (aEvent->type() == QEvent::Hide && !static_cast<QWidget*>(aWatched)->isVisible())
            loop.quit();
        // False lets the window handle the event itself; the watch just observes.
        return false;
    }

private:
    QEventLoop& loop;
};

// Until the window is hidden or gone, nothing else of the program takes input.
void ShowModalCentred(QWidget& aWindow)
{
    // Without the window flag a child widget would be shown inside its parent, where it can be
    // neither centred on the screen nor modal.
    if (!aWindow.isWindow())
        aWindow.setWindowFlag(Qt::Window);
    // The size must be settled before the frame is centred, as the top left corner is worked out
    // from it.
    aWindow.adjustSize();
    if (const QScreen* screen = aWindow.screen()) {
        QRect frame = aWindow.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        PlaceWindowOnScreen(aWindow, frame.topLeft());
    }
    if (auto* dialog = qobject_cast<QDialog*>(&aWindow)) {
        dialog->exec();
        return;
    }
    // The window may be deleted while the loop runs, so after the loop it is reached through this
    // pointer, which is then null, and no longer through aWindow.
    const QPointer<QWidget> window(&aWindow);
    const Qt::WindowModality modality = aWindow.windowModality();
    aWindow.hide();   // a shown window takes its modality only when shown again
    aWindow.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    THiddenWatch watch(loop);
    aWindow.installEventFilter(&watch);
    // Deletion must end the loop as well, or the caller would wait for a window that is gone.
    QObject::connect(&aWindow, &QObject::destroyed, &loop, &QEventLoop::quit);
    aWindow.show();
    // If show left the window invisible, no later Hide would come to end the loop, so it is not
    // entered.
    if (aWindow.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (window)
        window->setWindowModality(modality);
}

// The windows of this library's own filters that run live: those of the limiter and the FFT
// noise reduction, which the engine catalogue makes. The other built-in filters have windows but
// no live engine.
struct TBuiltInLive {
    const char* Id;
    // A plain function pointer; lambdas without captures convert to it, which lets the table be
    // constexpr.
    std::unique_ptr<TLiveEditor> (*Make)(QWidget* aOwner, TLiveEngine& aEngine);
};
constexpr std::array<TBuiltInLive, 2> BuiltInLives = {{
    {"fiLimiter",
     [](QWidget* aOwner, TLiveEngine& aEngine) {
         return LiveEditorOf<TLimiterFilterForm, TLimiterLiveEngine>(aOwner, aEngine);
     }},
    {"fiFFTDNR",
     [](QWidget* aOwner, TLiveEngine& aEngine) {
         return LiveEditorOf<TFFTDNRFilterForm, TFFTDNRLiveEngine>(aOwner, aEngine,
                                                                   ShowsMeter<TFFTDNRFilterForm, TFFTDNRLiveEngine>);
     }},
}};

// The result points into the static table, so it stays valid and the caller does not free it; null
// when no row has the id.
const TBuiltInLive* BuiltInLive(const std::string& aId)
{
    const auto found = std::find_if(BuiltInLives.begin(), BuiltInLives.end(),
                                    [&](const TBuiltInLive& aLive) { return SameId(aId, aLive.Id); });
    return found != BuiltInLives.end() ? &*found : nullptr;
}

bool HasLiveEditor(const std::string& aId)
{
    // Looks in the same two places as MakeLiveEditor. A registered effect without a MakeLiveEditor
    // does not count by itself; the table is still asked.
    const TEffectMakers* effect = RegisteredEffect(aId);
    return (effect && effect->MakeLiveEditor) || BuiltInLive(aId);
}

// The built-in effect or filter of a recorder slot named Name; none for a plug-in's name.
const char* RealTimeId(const std::string& aName)
{
    // Hands back the table's own spelling, so "filimiter" yields "fiLimiter" for the look-ups that
    // follow.
    const auto id =
        std::find_if(RealTimeIds.begin(), RealTimeIds.end(), [&](const char* aId) { return SameId(aName, aId); });
    return id != RealTimeIds.end() ? *id : nullptr;
}

// Where the live plug-in of the short name Name was found; empty when none is.
std::string RealTimePluginPath(const std::string& aName)
{
    // Both lists are in step, so the position of the name gives the path. Unlike the built-in ids,
    // the name must match in letter case; of two plug-ins with the same name the first in the
    // sorted list is taken.
    std::vector<std::string> paths, names;
    GetRealTimePlugins(paths, names, true);
    const auto found = std::find(names.begin(), names.end(), aName);
    return found != names.end() ? paths[size_t(found - names.begin())] : std::string();
}

void SayNotLive(const std::string& aName, std::string* aWhy)
{
    // A reason already in the string is kept, so what a plug-in's loader reported is not replaced
    // by this general text.
    if (aWhy && aWhy->empty())
        *aWhy = "\"" + aName + "\" is no filter of this version that runs live";
}

}   // namespace

bool CanMakeLiveEffect(const std::string& aId)
{
    const TFilterEngineEntry* entry = RegisteredFilterEngine(aId);
    return entry && entry->MakeLive && HasLiveEditor(aId);
}

std::unique_ptr<TLiveEngine> MakeLiveEngine(const std::string& aId)
{
    // The second look-up can be dereferenced because CanMakeLiveEffect has just found the entry
    // and its MakeLive.
    return CanMakeLiveEffect(aId) ? RegisteredFilterEngine(aId)->MakeLive({}) : nullptr;
}

std::unique_ptr<TLiveEditor> MakeLiveEditor(QWidget* aOwner, const std::string& aId, TLiveEngine& aEngine)
{
    if (const TEffectMakers* effect = RegisteredEffect(aId); effect && effect->MakeLiveEditor)
        return effect->MakeLiveEditor(aOwner, aEngine);
    const TBuiltInLive* builtIn = BuiltInLive(aId);
    return builtIn ? builtIn->Make(aOwner, aEngine) : nullptr;
}

std::unique_ptr<TLiveEngine> CreateRealTimeFilter(const std::string& aName, int32_t aRate, bool aStereo,
                                                  std::string* aWhy)
{
    std::unique_ptr<TLiveEngine> engine;
    // A built-in id wins over a plug-in of the same name. If its engine cannot be made, the
    // plug-ins are not searched and the result is none.
    if (const char* id = RealTimeId(aName))
        engine = MakeLiveEngine(id);
    else if (const std::string path = RealTimePluginPath(aName); !path.empty())
        engine = PluginLiveEngineAt(path, aRate, aStereo, aWhy);
    if (!engine) {
        SayNotLive(aName, aWhy);
        return nullptr;
    }
    // MakeLiveEngine sets neither value and PluginLiveEngine is not given them, so both are set
    // here for whichever engine was made.
    engine->SetSampleRate(aRate);
    engine->SetStereo(aStereo);
    return engine;
}

std::unique_ptr<TLiveEngine> PluginLiveEngineAt(const std::string& aPath, int32_t aRate, bool aStereo,
                                                std::string* aWhy)
{
    // This default reason stands unless the maker called below writes a more exact one.
    std::string why = aPath + " does not run live";
    std::unique_ptr<TLiveEngine> engine =
        IsUriText(aPath) ? StoredVstLiveEngine(aPath, aRate, aStereo, why) : PluginLiveEngine(aPath, why);
    if (!engine && aWhy)
        *aWhy = why;
    return engine;
}

std::unique_ptr<TLiveEditor> CreateRealTimeFilterEditor(QWidget* aOwner, const std::string& aName, TLiveEngine& aEngine,
                                                        int32_t aRate, bool aStereo, std::string* aWhy)
{
    std::unique_ptr<TLiveEditor> editor;
    if (const char* id = RealTimeId(aName)) {
        editor = MakeLiveEditor(aOwner, id, aEngine);
    } else if (const std::string path = RealTimePluginPath(aName); !path.empty()) {
        // The plug-in's form is made by path, told the rate and channels, and then bound to the
        // running engine. If binding fails or the form has no live editor, the form is freed at
        // the end of this block and the general failure below applies.
        std::unique_ptr<TFilterForm> form = CreatePluginFilterForm(aOwner, path, aWhy);
        if (form) {
            form->SetSampleRate(aRate);
            form->SetStereo(aStereo);
        }
        if (form && form->EditRunning(aEngine) && form->LiveEditor()) {
            editor.reset(form->LiveEditor());
            // For a moment both pointers own the same object, so the release must directly follow
            // the reset; otherwise it would be freed twice.
            static_cast<void>(form.release());   // owned through its live face from now on
        }
    }
    if (!editor) {
        SayNotLive(aName, aWhy);
        return nullptr;
    }
    // Its owner frees it: a closed window must not free itself under it.
    editor->Window().setAttribute(Qt::WA_DeleteOnClose, false);
    return editor;
}

bool ShowRealTimeFilterSetup(TLiveEditor* aEditor)
{
    if (!aEditor)
        return false;
    // ShowSetup returning false means that it opened nothing, and the window is shown instead;
    // that call returns once the window is hidden or gone.
    if (!aEditor->ShowSetup())
        ShowModalCentred(aEditor->Window());
    return true;
}

bool BeginRealTimeFilter(TLiveEngine* aEffect, int32_t& aLatency)
{
    aLatency = 0;
    if (!RunsLive(aEffect))
        return false;
    // The reset comes before the delay is read. When the engine then reports a failure the result
    // is false though aLatency may already be set, so use it on success alone.
    aEffect->ResetRealTime();
    aLatency = aEffect->GetSampleDelay();
    return aEffect->LiveFailure().empty();
}

bool EndRealTimeFilter(TLiveEngine* aEffect)
{
    if (!RunsLive(aEffect))
        return false;
    aEffect->EndRealTime();
    return true;
}

bool ProcessRealTimeFilterBlock(TLiveEngine* aEffect, std::span<TStereoSample> aFrames)
{
    if (!RunsLive(aEffect))
        return false;
    aEffect->ProcessBlock(aFrames);
    // Failure is asked for after the block, so on false from here the frames may already be
    // changed.
    return aEffect->LiveFailure().empty();
}

std::string RealTimeFilterFailure(TLiveEngine* aEffect)
{
    if (!aEffect)
        return "no filter";
    if (!RunsLive(aEffect))
        return "the filter cannot run live";
    // With the name "Gate" and the reason "block refused" the text is "Gate: block refused";
    // without a name the reason stands alone. An empty reason stays empty even when there is a
    // name, since callers take empty to mean success.
    const std::string why = aEffect->LiveFailure();
    if (const std::string name = aEffect->LiveName(); !name.empty() && !why.empty())
        return name + ": " + why;
    return why;
}

bool TRealTimeFilterRun::Add(const std::shared_ptr<TLiveEngine>& aEngine, std::string& aWhy)
{
    int32_t delay = 0;
    // Beginning comes before adding, so a refused engine is neither ended by End nor counted in
    // the latency. Engines added earlier stay begun.
    if (!BeginRealTimeFilter(aEngine.get(), delay)) {
        aWhy = RealTimeFilterFailure(aEngine.get());
        return false;
    }
    effects.push_back(aEngine);
    // The engines run one after another, so their delays add up: 64 and 128 frames give 192.
    latency += delay;
    return true;
}

void TRealTimeFilterRun::End()
{
    // An engine freed by its owner can no longer be locked and is skipped. Its delay stays in the
    // latency until the reset below.
    for (const std::weak_ptr<TLiveEngine>& entry : effects)
        if (const std::shared_ptr<TLiveEngine> effect = entry.lock())
            EndRealTimeFilter(effect.get());
    // Clearing the list makes a second End harmless, as when the destructor calls it after an
    // explicit one.
    effects.clear();
    latency = 0;
}

bool TRealTimeFilterRun::Process(std::span<TStereoSample> aFrames, std::string& aWhy) const
{
    for (const std::weak_ptr<TLiveEngine>& entry : effects) {
        // The lock keeps the engine alive until its block is done, even if its owner lets go
        // meanwhile. On a failure the later engines do not see the block, while the earlier ones
        // have already changed it.
        const std::shared_ptr<TLiveEngine> effect = entry.lock();
        if (effect && !ProcessRealTimeFilterBlock(effect.get(), aFrames)) {
            aWhy = RealTimeFilterFailure(effect.get());
            return false;
        }
    }
    return true;
}

bool TRealTimeFilterRun::ProcessMono(std::span<float> aSamples, std::string& aWhy) const
{
    for (const std::weak_ptr<TLiveEngine>& entry : effects) {
        const std::shared_ptr<TLiveEngine> effect = entry.lock();
        if (!effect)
            continue;
        effect->ProcessMonoBlock(aSamples);
        // The failure text serves as test and message in one: empty means that the block went
        // through.
        if (std::string why = RealTimeFilterFailure(effect.get()); !why.empty()) {
            aWhy = std::move(why);
            return false;
        }
    }
    return true;
}
