#pragma once
// A live effect window of the tests' own, registered under an effect's id for as long as its
// registration lives: it notes the calls it gets, scales what it processes by Gain, reports
// Delay as its latency, and its OK button hides it. The test programs that include it link the
// filter catalogue.
#include "filters/catalogue/EffectRegistry.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <span>
#include <string>
#include <vector>

class TStandInEffect : public QWidget, public TLiveEffect {
public:
    explicit TStandInEffect(QWidget* aOwner) : QWidget(aOwner, Qt::Window)
    {
        setObjectName("StandInEffect");
        // Live windows that free themselves on close are the ones a slot must keep alive.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("BtnOK");
        (new QVBoxLayout(this))->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    }

    void SetSampleRate(int32_t aValue) override { Calls.push_back("SetSampleRate " + std::to_string(aValue)); }
    void SetStereo(bool aValue) override { Calls.push_back(aValue ? "SetStereo 1" : "SetStereo 0"); }
    void ResetRealTime() override { Calls.push_back("ResetRealTime"); }
    int32_t GetSampleDelay() const override { return Delay; }
    void ProcessBlock(std::span<TStereoSample> aFrames) override
    {
        StereoFrames += int64_t(aFrames.size());
        for (TStereoSample& frame : aFrames)
            frame = {frame.Left * Gain, frame.Right * Gain};
    }
    void ProcessMonoBlock(std::span<float> aSamples) override
    {
        MonoFrames += int64_t(aSamples.size());
        for (float& sample : aSamples)
            sample *= Gain;
    }
    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override
    {
        move(aLeft, aTop);
        show();
    }
    void LoadProfile(const std::string& aName) override { Calls.push_back("LoadProfile " + aName); }

    std::vector<std::string> Calls;
    float Gain = 0.5f;
    int32_t Delay = 37;
    int64_t StereoFrames = 0;
    int64_t MonoFrames = 0;
};

// Makes TStandInEffect the live window of Id until it goes (or, without Live, leaves Id without
// a live window, as an effect not built yet); what was registered before comes back.
class TStandInRegistration {
public:
    explicit TStandInRegistration(std::string aId, bool aLive = true) : id(std::move(aId))
    {
        if (const TEffectMakers* before = RegisteredEffect(id))
            previous = *before;
        TEffectMakers makers = previous;
        makers.MakeLive = nullptr;
        if (aLive)
            makers.MakeLive = [this](QWidget* aOwner) {
                auto effect = std::make_unique<TStandInEffect>(aOwner);
                Last = effect.get();
                return WindowRunsLive(std::move(effect));
            };
        RegisterEffect(id, std::move(makers));
    }
    TStandInRegistration(const TStandInRegistration&) = delete;
    TStandInRegistration& operator=(const TStandInRegistration&) = delete;
    ~TStandInRegistration() { RegisterEffect(id, previous); }

    // The effect made last, while it exists.
    QPointer<TStandInEffect> Last;

private:
    std::string id;
    TEffectMakers previous;
};
