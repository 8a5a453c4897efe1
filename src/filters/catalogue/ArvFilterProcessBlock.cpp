#include "filters/catalogue/ArvFilterProcessBlock.h"

#include "controls/WindowOnScreen.h"
#include "filters/catalogue/ArvFilter.h"
#include "filterengines/catalogue/BuiltInFilterEngines.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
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
    return QString::fromStdString(aLeft).compare(QLatin1String(aRight), Qt::CaseInsensitive) == 0;
}

bool RunsLive(const TLiveEngine* aEngine) { return aEngine && aEngine->RunsLive(); }

// Ends Loop when the watched window is hidden; a minimised window stays visible.
class THiddenWatch final : public QObject {
public:
    explicit THiddenWatch(QEventLoop& aLoop) : loop(aLoop) {}

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::Hide && !static_cast<QWidget*>(aWatched)->isVisible())
            loop.quit();
        return false;
    }

private:
    QEventLoop& loop;
};

// Until the window is hidden or gone, nothing else of the program takes input.
void ShowModalCentred(QWidget& aWindow)
{
    if (!aWindow.isWindow())
        aWindow.setWindowFlag(Qt::Window);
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
    const QPointer<QWidget> window(&aWindow);
    const Qt::WindowModality modality = aWindow.windowModality();
    aWindow.hide();   // a shown window takes its modality only when shown again
    aWindow.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    THiddenWatch watch(loop);
    aWindow.installEventFilter(&watch);
    QObject::connect(&aWindow, &QObject::destroyed, &loop, &QEventLoop::quit);
    aWindow.show();
    if (aWindow.isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (window)
        window->setWindowModality(modality);
}

// The form of a filter with a live face, owned from now on through it, and Engine; none (and both
// freed) without either.
TLiveEffectParts LiveParts(std::unique_ptr<TFilterForm> aForm, std::unique_ptr<TLiveEngine> aEngine)
{
    TLiveEditor* editor = aForm ? aForm->LiveEditor() : nullptr;
    if (!editor || !aEngine)
        return {};
    static_cast<void>(aForm.release());
    return {std::unique_ptr<TLiveEditor>(editor), std::move(aEngine)};
}

// The live effects of this library's own filters: the limiter's and the FFT noise reduction's
// engines with their windows. The other built-in filters have windows but no live engine.
struct TBuiltInLive {
    const char* Id;
    TLiveEffectParts (*Make)(QWidget* aOwner);
};
constexpr std::array<TBuiltInLive, 2> BuiltInLives = {{
    {"fiLimiter", [](QWidget* aOwner) { return EditedLive<TLimiterFilterForm>(aOwner, LimiterLive({})); }},
    {"fiFFTDNR", [](QWidget* aOwner) { return MeteredLive<TFFTDNRFilterForm>(aOwner, FFTDNRLive({})); }},
}};

const TBuiltInLive* BuiltInLive(const std::string& aId)
{
    const auto found = std::find_if(BuiltInLives.begin(), BuiltInLives.end(),
                                    [&](const TBuiltInLive& aLive) { return SameId(aId, aLive.Id); });
    return found != BuiltInLives.end() ? &*found : nullptr;
}

}   // namespace

TLiveEffectParts MakeLiveEffect(QWidget* aOwner, const std::string& aId)
{
    if (const TEffectMakers* effect = RegisteredEffect(aId); effect && effect->MakeLive)
        return effect->MakeLive(aOwner);
    const TBuiltInLive* builtIn = BuiltInLive(aId);
    return builtIn ? builtIn->Make(aOwner) : TLiveEffectParts{};
}

bool CanMakeLiveEffect(const std::string& aId)
{
    if (const TEffectMakers* effect = RegisteredEffect(aId); effect && effect->MakeLive)
        return true;
    return BuiltInLive(aId) != nullptr;
}

TLiveEffectParts CreateRealTimeFilter(QWidget* aOwner, const std::string& aName, int32_t aRate, bool aStereo,
                                      std::string* aWhy)
{
    const auto id =
        std::find_if(RealTimeIds.begin(), RealTimeIds.end(), [&](const char* aId) { return SameId(aName, aId); });
    TLiveEffectParts live;
    if (id != RealTimeIds.end()) {
        live = MakeLiveEffect(aOwner, *id);
    } else {
        std::vector<std::string> paths, names;
        GetRealTimePlugins(paths, names, true);
        if (const auto found = std::find(names.begin(), names.end(), aName); found != names.end()) {
            const std::string& path = paths[size_t(found - names.begin())];
            if (std::unique_ptr<TFilterForm> form = CreatePluginFilterForm(aOwner, path, aWhy)) {
                // An effect's engine is made in the settings its window holds at the slot's rate.
                form->SetSampleRate(aRate);
                form->SetStereo(aStereo);
                std::unique_ptr<TLiveEngine> engine = PluginLiveEngineFor(*form, path, aWhy);
                live = LiveParts(std::move(form), std::move(engine));
            }
        }
    }
    if (!live.Engine) {
        if (aWhy && aWhy->empty())
            *aWhy = "\"" + aName + "\" is no filter of this version that runs live";
        return {};
    }
    // The slot owns it: a closed window must not free it under the slot.
    live.Editor->Window().setAttribute(Qt::WA_DeleteOnClose, false);
    live.Editor->LoadProfile({});
    live.Engine->SetSampleRate(aRate);
    live.Engine->SetStereo(aStereo);
    return live;
}

std::unique_ptr<TLiveEngine> PluginLiveEngineFor(TFilterForm& aForm, const std::string& aPath, std::string* aWhy)
{
    std::string why = aPath + " does not run live";
    std::unique_ptr<TLiveEngine> engine = IsUriText(aPath) ? aForm.MakeLiveEngine(why) : PluginLiveEngine(aPath, why);
    if (!engine && aWhy)
        *aWhy = why;
    return engine;
}

bool ShowRealTimeFilterSetup(TLiveEditor* aEditor)
{
    if (!aEditor)
        return false;
    if (!aEditor->ShowSetup())
        ShowModalCentred(aEditor->Window());
    return true;
}

bool BeginRealTimeFilter(TLiveEngine* aEffect, int32_t& aLatency)
{
    aLatency = 0;
    if (!RunsLive(aEffect))
        return false;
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
    return aEffect->LiveFailure().empty();
}

std::string RealTimeFilterFailure(TLiveEngine* aEffect)
{
    if (!aEffect)
        return "no filter";
    if (!RunsLive(aEffect))
        return "the filter cannot run live";
    const std::string why = aEffect->LiveFailure();
    if (const std::string name = aEffect->LiveName(); !name.empty() && !why.empty())
        return name + ": " + why;
    return why;
}

bool TRealTimeFilterRun::Add(TLiveEngine* aEngine, QWidget* aHome, std::string& aWhy)
{
    int32_t delay = 0;
    if (!BeginRealTimeFilter(aEngine, delay)) {
        aWhy = RealTimeFilterFailure(aEngine);
        return false;
    }
    effects.push_back({aEngine, aHome, aHome != nullptr});
    latency += delay;
    return true;
}

void TRealTimeFilterRun::End()
{
    for (const TEntry& entry : effects)
        if (TLiveEngine* effect = entry.Alive())
            EndRealTimeFilter(effect);
    effects.clear();
    latency = 0;
}

bool TRealTimeFilterRun::Process(std::span<TStereoSample> aFrames, std::string& aWhy) const
{
    for (const TEntry& entry : effects) {
        if (TLiveEngine* effect = entry.Alive(); effect && !ProcessRealTimeFilterBlock(effect, aFrames)) {
            aWhy = RealTimeFilterFailure(effect);
            return false;
        }
    }
    return true;
}

bool TRealTimeFilterRun::ProcessMono(std::span<float> aSamples, std::string& aWhy) const
{
    for (const TEntry& entry : effects) {
        TLiveEngine* effect = entry.Alive();
        if (!effect)
            continue;
        effect->ProcessMonoBlock(aSamples);
        if (std::string why = RealTimeFilterFailure(effect); !why.empty()) {
            aWhy = std::move(why);
            return false;
        }
    }
    return true;
}
