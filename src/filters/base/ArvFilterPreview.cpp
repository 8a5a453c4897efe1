#include "filters/base/ArvFilterPreview.h"

#include "controls/VclxButton.h"
#include "devices/WavIOFactory.h"
#include "filters/base/ArvFilterForm.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvUtils.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"

#include <QMetaObject>

#include <array>
#include <memory>
#include <string>

namespace {

constexpr int PreviewSeconds = 10;
constexpr int PreviewBlock = 256;

}   // namespace

TFilterPreview::TFilterPreview(TFilterForm& aForm) : form(aForm), text(aForm.GeneralText("Preview")) {}

void TFilterPreview::StartPreview(int64_t aStart, int aDevice)
{
    if (playing || running)
        return;
    QMetaObject::invokeMethod(
        &form, [this, aStart, aDevice] { Run(aStart, aDevice); }, Qt::QueuedConnection);
    form.exec();
}

bool TFilterPreview::Copy(TWavTmp& aSource, TWavTmp& aExcerpt, int64_t aStart)
{
    running = true;
    form.SetProgressRange(0, 100);
    form.ReportProgress({}, 0);
    const std::string status = text.toStdString();
    const int64_t length = form.Job.DocumentLength;
    bool lost = false;
    for (int64_t i = 0; i < length && !form.Cancelled() && !lost; ++i) {
        aExcerpt.PutFrame(i, aSource.GetFrame(aStart + i));
        if ((i & 0xFFF) == 0xFFF) {
            lost = aSource.Aborted() || aExcerpt.Aborted();
            form.ReportProgress(status, i);
        }
    }
    form.ReportProgress(status, form.Job.RangeEnd);
    // A store that closed under the copy would leave silence to filter and play.
    if (lost || aSource.Aborted() || aExcerpt.Aborted()) {
        form.ShowFailure("ErrMsgPreviewFailed", WavTmpAbortedReason);
        return false;
    }
    return !form.Cancelled();
}

void TFilterPreview::Run(int64_t aStart, int aDevice)
{
    if (playing)
        return;
    if (form.BtnCancel->isEnabled())
        form.BtnCancel->setFocus();
    TFilterForm::TJob& job = form.Job;
    TWavTmp* const savedStore = job.Store;
    const int64_t savedStart = job.RangeStart, savedEnd = job.RangeEnd, savedLength = job.DocumentLength;
    job.DocumentLength = int64_t(form.SampleRate()) * PreviewSeconds;
    job.RangeStart = 0;
    job.RangeEnd = job.DocumentLength - 1;

    TCfg cfg;
    LoadConfig(cfg);
    const TSampleBufferSettings settings{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    auto excerpt = std::make_unique<TWavTmp>();
    if (savedStore && OpenSampleBuffer(*excerpt, nullptr, settings) && Copy(*savedStore, *excerpt, aStart)) {
        job.Store = excerpt.get();
        if (form.Execute()) {
            running = false;
            const TFilterForm::TProgressOnlyLayout layout(form);
            Play(aDevice);
        }
    }
    running = false;
    playing = false;
    job.Store = savedStore;
    excerpt.reset();
    job.RangeStart = savedStart;
    job.RangeEnd = savedEnd;
    job.DocumentLength = savedLength;
    // The closing call of a run: the progress display and the title are clean again.
    form.ReportProgress({}, -1);
    if (form.isVisible())
        form.done(mrCancel);
}

void TFilterPreview::Play(int aDevice)
{
    const TWavIOFactoryType kind = WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm);
    const std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(kind);
    if (out) {
        out->SetWindow(&form);
        out->SetDevNr(aDevice);
        out->SetFrequency(form.SampleRate());
        out->SetBitsPerSample(ReadPlayBits());
        out->SetChannels(form.Stereo() ? 2 : 1);
        out->SetOpen(true);
    }
    if (!out || !out->Open()) {
        form.ShowFailure("ErrMsgPreviewFailed", out ? out->LastError() : "no output device of this kind is available");
        return;
    }
    out->SetStart(true);

    playing = true;
    form.SetProgressRange(0, 100);
    const std::string status = text.toStdString();
    const int64_t length = form.Job.DocumentLength;
    TWavTmp& excerpt = *form.Job.Store;
    std::array<TStereoSample, PreviewBlock> block{};
    int64_t p = 0;
    int64_t heardFrom = 0;   // the excerpt's frame at which the device's count began
    const auto heard = [&] { return (heardFrom + out->GetPosition()) % length; };
    // Cancel, Esc and the progress window's Cancel stop the run, and so the preview; closing
    // the form ends it too, even when closing does not cancel.
    while (playing && form.isVisible()) {
        if (form.Paused()) {
            // The device's buffer would play on for seconds: stopping drops it, and the preview
            // resumes where it fell silent.
            p = heardFrom = heard();
            out->SetStart(false);
            const bool goOn = form.ReportProgress(status, p);   // returns when the pause ends
            out->SetStart(true);
            if (!goOn)
                break;
            continue;
        }
        for (int i = 0; i < PreviewBlock; ++i)
            block[size_t(i)] = excerpt.GetFrame(p + i);
        const bool taken = out->WriteFloat(block);
        if (taken) {
            p += PreviewBlock;
            if (p >= length)
                p = 0;
        }
        // Reported after every block too: a device that never fills up (one that writes to a
        // file or discards) must not keep Cancel and the window from working.
        if (!form.ReportProgress(status, heard()))
            break;
        if (!taken)
            ProcessMessagesSleep(10);
    }
}
