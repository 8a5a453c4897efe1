#pragma once
// One burn of a list: its files converted to CD audio in a private folder, the table of contents
// written there, the engine's write (or simulated write) run on it, and, when asked, the computer
// switched off after a burn that succeeded. The folder goes with the job.
#include "cdburner/CdAudioConverter.h"
#include "cdburner/CdBurnList.h"
#include "cdburner/CdrdaoEngine.h"
#include "platform/TaskProgress.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct TCdBurnSettings {
    TCdWriteOptions Write;
    bool Pauses = true;   // two seconds before every track after the first
    bool ShutDown = false;
};

enum class TCdBurnPhase { Converting, Writing, PoweringOff };

class TCdBurnJob : public QObject {
    Q_OBJECT
public:
    TCdBurnJob(std::string aEngine, TCdBurnList aList, TCdBurnSettings aSettings, QObject* aParent = nullptr);
    ~TCdBurnJob() override;

    std::function<void(TCdBurnPhase aPhase)> OnPhase;
    // The share of the phase done, and the engine's last line while it writes.
    std::function<void(int aPercent, const std::string& aText)> OnProgress;
    // Once, at the end: Done after a burn (and the power-off, when asked), Cancelled, or Failed
    // with the reason. A power-off that fails after a good burn is Failed with its own reason.
    std::function<void(const TTaskResult& aResult)> OnFinished;

    void Start();
    void Cancel();
    TCdBurnPhase Phase() const { return phase; }
    bool Running() const { return running; }
    // The private folder of the converted files and the table; empty before Start.
    const std::string& Folder() const { return folder; }

    static constexpr const char* TocFileName = "burn.toc";

private:
    void ConversionEnded();
    void StartWrite();
    void PowerOff();
    void Finish(const TTaskResult& aResult);
    void SetPhase(TCdBurnPhase aPhase);

    std::string engine;
    TCdBurnList list;
    TCdBurnSettings settings;
    TCdBurnPhase phase = TCdBurnPhase::Converting;
    bool running = false, finished = false, cancelRequested = false;
    std::string folder;
    TCdAudioConverter converter;
    std::unique_ptr<TTaskResult> converted;   // set by the conversion thread, read after it joined
    std::atomic<bool> conversionEnded{false};
    std::jthread conversion;
    QTimer poll;
    std::unique_ptr<TCdrdaoRun> write;
    std::unique_ptr<QProcess> powerOff;
};
