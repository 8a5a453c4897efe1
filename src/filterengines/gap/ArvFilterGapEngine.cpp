#include "filterengines/gap/ArvFilterGapEngine.h"

#include "dsp/Fifo.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t GapProgressInterval = 4096;
// Fills the window before a scan, so that no window is flat before it holds real samples.
constexpr float Unfilled = 2147483648.0f;

bool Flat(const TSingleFifo& aWindow, double aLimit)
{
    double sum = 0;
    for (int32_t i = 0; i < aWindow.Size(); ++i)
        sum += aWindow.GetItem(i);
    const double mean = sum / aWindow.Size();
    for (int32_t i = 0; i < aWindow.Size(); ++i)
        if (std::fabs(aWindow.GetItem(i) - mean) > aLimit)
            return false;
    return true;
}

void Unfill(TSingleFifo& aWindow)
{
    for (int32_t i = 0; i < aWindow.Size(); ++i)
        aWindow.Push(Unfilled);
}

}   // namespace

TGapFilterSettings ReadGapFilterSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TGapFilterSettings d;
    TGapFilterSettings s;
    s.DetectLimit = std::clamp(aIni.ReadInteger(aSection, "DetectLimit", d.DetectLimit), -80, -40);
    s.MinGapWidth = std::clamp(aIni.ReadInteger(aSection, "MinGapWidth", d.MinGapWidth), 1, 100);
    return s;
}

void WriteGapFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TGapFilterSettings& aSettings)
{
    aIni.WriteInteger(aSection, "DetectLimit", aSettings.DetectLimit);
    aIni.WriteInteger(aSection, "MinGapWidth", aSettings.MinGapWidth);
}

TGapFilterEngine::TLengths TGapFilterEngine::Lengths(int32_t aRate, const TGapFilterSettings& aSettings)
{
    TLengths l;
    l.Fade = std::lrint(aRate * 0.002);
    l.CorrWin = std::lrint(aRate * 0.005);
    l.MaxGap = std::lrint(aRate * 0.05);
    l.Limit = std::pow(10.0, aSettings.DetectLimit / 20.0);
    // At least two entries: a single value never deviates from its own mean, so a window of one
    // would call every stretch flat and the whole range one gap that is never bridged.
    l.Window = std::max<int32_t>(int32_t(std::lrint(aSettings.MinGapWidth / 10000.0 * aRate)), 2);
    return l;
}

double TGapFilterEngine::X(int64_t aIndex) const
{
    const TStereoSample f = run->ReadFrame(aIndex);
    return channel == 0 ? f.Left : f.Right;
}

TTaskResult TGapFilterEngine::Run(TFilterRun& aRun)
{
    lengths = Lengths(sampleRate, settings);
    run = &aRun;
    bridged = 0;
    int64_t iterations = 0;
    const TChannelChoice channels = aRun.Channels();
    for (int c = channels.FirstChannel(); c <= channels.LastChannel() && !aRun.Stopped(); ++c)
        if (channels.Processes(c))
            ScanChannel(aRun, c, iterations);
    aRun.ReportProgress(texts[size_t(channels.LastChannel())], aRun.Range().End);
    run = nullptr;
    return aRun.Result();
}

void TGapFilterEngine::ScanChannel(TFilterRun& aRun, int aChannel, int64_t& aIterations)
{
    channel = aChannel;
    const TFrameRange range = aRun.Range();
    TSingleFifo window;
    window.SetSize(lengths.Window);
    Unfill(window);
    const auto push = [&](int64_t j) { window.Push(float(std::fabs(X(j)))); };

    enum class TState { Start, Search, InGap, After, Bridge, Finished };
    TState state = TState::Start;
    int64_t j = range.Start, gapStart = 0, gapEnd = 0, after = 0;
    while (state != TState::Finished) {
        if (++aIterations % GapProgressInterval == 0 && !aRun.ReportProgress(texts[size_t(aChannel)], j))
            return;
        switch (state) {
        case TState::Start:
            gapStart = gapEnd = after = 0;
            state = TState::Search;
            break;
        case TState::Search:
            push(j++);
            if (j > range.End)
                state = TState::Bridge;
            else if (Flat(window, lengths.Limit)) {
                gapStart = j - lengths.Window;
                state = TState::InGap;
            }
            break;
        case TState::InGap:
            push(j++);
            if (j > range.End)
                state = TState::Bridge;
            else if (!Flat(window, lengths.Limit)) {
                gapEnd = j - 1;
                state = TState::After;
            }
            break;
        case TState::After:
            push(j++);
            ++after;
            if (j > range.End || Flat(window, lengths.Limit) || after >= lengths.MaxGap)
                state = TState::Bridge;
            break;
        case TState::Bridge:
            if (gapStart > 0 && gapEnd > 0) {
                BridgeGap(aRun, aChannel, gapStart, after, gapEnd);
                if (aRun.Stopped())
                    return;
                j = gapEnd + 1;
                // The frames after the gap are scanned again with a window that holds only
                // them, so that no stale value from the earlier scan can make it flat.
                Unfill(window);
            }
            state = j > range.End ? TState::Finished : TState::Start;
            break;
        case TState::Finished:
            break;
        }
    }
}

void TGapFilterEngine::BridgeGap(TFilterRun& aRun, int aChannel, int64_t aGapStart, int64_t aAfter, int64_t aGapEnd)
{
    const int64_t f = lengths.Fade, w = lengths.CorrWin, m = lengths.MaxGap;
    const int64_t l = aGapEnd - aGapStart + 1, n = l + 2 * f, s = aGapStart - f;
    const TFrameRange range = aRun.Range();
    if (aGapStart < m + f)
        return;
    // The edge fades must lie in the range: a fade cut short by the range's end would leave a
    // step, and nothing outside the range may change.
    if (s < range.Start || s + n - 1 > range.End)
        return;

    // The period before the gap: the shift at which the last CorrWin samples repeat best.
    const auto distance = [&](int64_t aFrom, int64_t aShift, int aDirection) {
        double sum = 0;
        for (int64_t k = 0; k < w; ++k) {
            const int64_t at = aFrom + aDirection * k;
            const double d = X(at) - X(at + aDirection * aShift);
            sum += d * d;
        }
        return std::sqrt(sum) / double(w);
    };
    int64_t period = std::max<int64_t>(f, 1);
    double best = 1e37;
    for (int64_t e = f; e <= m - w - 1; ++e) {
        const double d = distance(s, e, -1);
        if (d < best) {
            best = d;
            period = e;
        }
    }
    forward.assign(size_t(n), 0.0);
    for (int64_t i = 0; i < n; ++i)
        forward[size_t(i)] = X(s - period + i % period);

    // The period after the gap. Its compared stretches may reach past the range: they are only
    // read, and the sound after the range is the gap's true future.
    const int64_t t = aGapEnd + f;
    if (aAfter < 2 * w + f)
        backward = forward;
    else {
        int64_t period2 = f;
        best = 1e37;
        for (int64_t u = f; u <= aAfter - 1; ++u) {
            const double d = distance(t, u, 1);
            if (d < best) {
                best = d;
                period2 = u;
            }
        }
        // Position t - i takes the value one whole number of periods later, so that the
        // continuation meets the signal after the gap in phase.
        backward.assign(size_t(n), 0.0);
        for (int64_t i = 0; i < n; ++i)
            backward[size_t(n - 1 - i)] = X(t + (period2 - i % period2) % period2);
    }

    std::vector<double>& b = backward;
    for (int64_t i = 0; i < f; ++i) {
        const double k = double(i) / double(f);
        b[size_t(i)] = (1 - k) * X(s + i) + k * forward[size_t(i)];
    }
    for (int64_t i = 0; i < l; ++i) {
        const double k = double(i) / double(l);
        b[size_t(f + i)] = (1 - k) * forward[size_t(f + i)] + k * b[size_t(f + i)];
    }
    for (int64_t i = 0; i < f; ++i) {
        const double k = double(i) / double(f);
        b[size_t(f + l + i)] = (1 - k) * b[size_t(f + l + i)] + k * X(s + f + l + i);
    }
    if (aRun.Stopped())
        return;
    for (int64_t i = 0; i < n; ++i) {
        TStereoSample frame = aRun.ReadFrame(s + i);
        (aChannel == 0 ? frame.Left : frame.Right) = float(b[size_t(i)]);
        aRun.WriteFrame(s + i, frame);
    }
    ++bridged;
}
