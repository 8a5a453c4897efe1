#pragma once
// A live effect of the tests' own, registered under an effect's id for as long as its
// registration lives: an engine (in the engine catalogue) that scales what it processes by Gain
// and reports Delay as its latency, and a window apart from it (in the effect registry) whose OK
// button hides it. Both note the calls they get in one record, which outlives either. The test
// programs that include it link the filter catalogue.
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/EffectRegistry.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <span>
#include <string>
#include <vector>

struct TStandInRecord {
    std::vector<std::string> Calls;
    float Gain = 0.5f;
    int32_t Delay = 37;
    int64_t StereoFrames = 0;
    int64_t MonoFrames = 0;
};

class TStandInEngine : public TLiveEngine {
public:
    explicit TStandInEngine(std::shared_ptr<TStandInRecord> aRecord) : record(std::move(aRecord)) {}

    void SetSampleRate(int32_t aValue) override { record->Calls.push_back("SetSampleRate " + std::to_string(aValue)); }
    void SetStereo(bool aValue) override { record->Calls.push_back(aValue ? "SetStereo 1" : "SetStereo 0"); }
    void ResetRealTime() override { record->Calls.push_back("ResetRealTime"); }
    int32_t GetSampleDelay() const override { return record->Delay; }
    void ProcessBlock(std::span<TStereoSample> aFrames) override
    {
        record->StereoFrames += int64_t(aFrames.size());
        for (TStereoSample& frame : aFrames)
            frame = {frame.Left * record->Gain, frame.Right * record->Gain};
    }
    void ProcessMonoBlock(std::span<float> aSamples) override
    {
        record->MonoFrames += int64_t(aSamples.size());
        for (float& sample : aSamples)
            sample *= record->Gain;
    }

private:
    std::shared_ptr<TStandInRecord> record;
};

class TStandInEffect : public QWidget, public TLiveEditor {
public:
    TStandInEffect(QWidget* aOwner, std::shared_ptr<TStandInRecord> aRecord)
        : QWidget(aOwner, Qt::Window), record(std::move(aRecord))
    {
        setObjectName("StandInEffect");
        // Live windows that free themselves on close are the ones a slot must keep alive.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("BtnOK");
        (new QVBoxLayout(this))->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    }

    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override
    {
        move(aLeft, aTop);
        show();
    }
    void LoadProfile(const std::string& aName) override { record->Calls.push_back("LoadProfile " + aName); }

private:
    std::shared_ptr<TStandInRecord> record;
};

// Makes the stand-in the live effect of Id until it goes (or, without Live, leaves Id without a
// live effect, as an effect not built yet); what was registered before comes back.
class TStandInRegistration {
public:
    explicit TStandInRegistration(std::string aId, bool aLive = true) : id(std::move(aId))
    {
        if (const TEffectMakers* before = RegisteredEffect(id))
            previous = *before;
        if (const TFilterEngineEntry* before = RegisteredFilterEngine(id))
            previousEngine = *before;
        TEffectMakers makers = previous;
        TFilterEngineEntry engine = previousEngine;
        makers.MakeLiveEditor = nullptr;
        engine.MakeLive = nullptr;
        if (aLive) {
            engine.MakeLive = [this](const std::string&) -> std::unique_ptr<TLiveEngine> {
                Seen = std::make_shared<TStandInRecord>();
                ++EnginesMade;
                return std::make_unique<TStandInEngine>(Seen);
            };
            makers.MakeLiveEditor = [this](QWidget* aOwner, TLiveEngine& aEngine) -> std::unique_ptr<TLiveEditor> {
                if (!dynamic_cast<TStandInEngine*>(&aEngine))
                    return nullptr;
                auto window = std::make_unique<TStandInEffect>(aOwner, Seen);
                Last = window.get();
                return window;
            };
        }
        RegisterEffect(id, std::move(makers));
        RegisterFilterEngine(id, std::move(engine));
    }
    TStandInRegistration(const TStandInRegistration&) = delete;
    TStandInRegistration& operator=(const TStandInRegistration&) = delete;
    ~TStandInRegistration()
    {
        RegisterEffect(id, previous);
        RegisterFilterEngine(id, previousEngine);
    }

    // The window of the effect made last, while it exists, and what the engine made last noted.
    QPointer<TStandInEffect> Last;
    std::shared_ptr<TStandInRecord> Seen;
    int EnginesMade = 0;

private:
    std::string id;
    TEffectMakers previous;
    TFilterEngineEntry previousEngine;
};
