/*
 * Builds an artificial record side whose song and pause positions are known, and scores cuts
 * against them. MakeRecordSide lays out the spans, fills them with songs, narrows them to what is
 * heard above the noise, and then adds noise, crackle and rumble. RunSilenceDetect and SilenceCuts
 * get cuts from ffmpeg, in the form ScoreCuts takes. Layout, notes and fades draw from one seeded
 * generator in a fixed order, so an added or moved draw changes what comes after it.
 */
#include "support/RecordSide.h"

#include "support/Clicks.h"
#include "support/Noise.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <regex>

namespace {

constexpr double Pi = std::numbers::pi;

// Decibels to an amplitude factor: -20 gives 0.1, -6 about 0.5.
double FromDb(double aDb) { return std::pow(10.0, aDb / 20); }

// A sine oscillator through a table: fast enough for sides of half an hour.
class TSineTable {
public:
    TSineTable()
    {
        // One point more than Size, so that At can read entry i + 1 for phases just below 1.
        for (size_t i = 0; i <= Size; ++i)
            table[i] = float(std::sin(2 * Pi * double(i) / Size));
    }
    // Phase in turns, 0 .. 1.
    float At(double aPhase) const
    {
        // Linear interpolation: phase 0.3 gives x = 1228.8, so a fifth of entry 1228 and four
        // fifths of entry 1229. The phase must be below 1, or the read passes the table's end.
        const double x = aPhase * Size;
        const size_t i = size_t(x);
        const float f = float(x - double(i));
        return table[i] + f * (table[i + 1] - table[i]);
    }

private:
    static constexpr size_t Size = 4096;
    std::array<float, Size + 1> table{};
};

const TSineTable& Sines()
{
    static const TSineTable table;
    return table;
}

// Adds a note: Harmonics overtones of Frequency, fast attack, decay towards 40 %, short release.
void AddNote(std::vector<float>& aLeft, std::vector<float>& aRight, int64_t aFirst, int64_t aLength, double aFrequency,
             double aGain, double aPan, int aHarmonics, int aRate)
{
    const int64_t release = aRate / 20, attack = aRate / 100;
    // The note rings on through its release, into the next beat, but is cut at the end of the
    // buffer.
    const int64_t count = std::min(aLength + release, int64_t(aLeft.size()) - aFirst);
    if (count <= 0)
        return;
    std::vector<float> env(static_cast<size_t>(count));
    const double decay = std::log(0.4) / double(aLength);
    for (int64_t n = 0; n < count; ++n) {
        // Falls as 0.4 to the power n / aLength: 1 at the start, about 0.63 halfway, 0.4 at the
        // end. The min holds it there while the release takes it to zero.
        double e = std::exp(decay * double(std::min(n, aLength)));
        if (n < attack)
            e *= double(n) / double(attack);
        if (n >= aLength)
            e *= 1.0 - double(n - aLength) / double(release);
        env[size_t(n)] = float(e);
    }
    // Cosine and sine keep the power the same at each position: pan 0 is left alone, 0.5 gives
    // both channels about 0.71, 1 is right alone.
    const float gl = float(aGain * std::cos(aPan * Pi / 2)), gr = float(aGain * std::sin(aPan * Pi / 2));
    for (int h = 1; h <= aHarmonics; ++h) {
        const double f = aFrequency * h;
        // Overtones near half the rate are left out, since those above it would fold back as false
        // tones. At 44100 the limit is 19845 Hz; later overtones are higher still, so the loop can
        // end.
        if (f >= aRate * 0.45)
            break;
        const float hg = 1.0f / float(h);
        double phase = 0;
        const double step = f / aRate;
        for (int64_t n = 0; n < count; ++n) {
            const float v = hg * env[size_t(n)] * Sines().At(phase);
            aLeft[size_t(aFirst + n)] += gl * v;
            aRight[size_t(aFirst + n)] += gr * v;
            phase += step;
            // The step is below 0.45, so one subtraction brings the phase back under 1.
            if (phase >= 1)
                phase -= 1;
        }
    }
}

// Both ends are included; an empty range gives 0.
double RmsOf(const std::vector<float>& aX, int64_t aFirst, int64_t aLast)
{
    double sum = 0;
    for (int64_t i = aFirst; i <= aLast; ++i)
        sum += double(aX[size_t(i)]) * aX[size_t(i)];
    return aLast >= aFirst ? std::sqrt(sum / double(aLast - aFirst + 1)) : 0;
}

// One song of Length frames: notes of a chord progression at its own tempo, scale and level.
void MakeSong(std::vector<float>& aLeft, std::vector<float>& aRight, int64_t aLength, int aRate, std::mt19937& aRandom)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double beat = 0.25 + 0.35 * unit(aRandom);   // seconds
    // One of twelve semitones from 110 Hz up to about 208 Hz.
    const double root = 110 * std::pow(2.0, std::floor(unit(aRandom) * 12) / 12);
    static constexpr int Major[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
    const int64_t beatFrames = int64_t(beat * aRate);
    int degree = 0;
    for (int64_t at = 0, n = 0; at < aLength; at += beatFrames, ++n) {
        // The degree is at most 5, so the chord's highest index, degree + 4, is 9, the table's
        // last. Degree 0 takes offsets 0, 4 and 7, a major chord; degree 1 takes 2, 5 and 9, a
        // minor one.
        if (n % 4 == 0)
            degree = int(unit(aRandom) * 6);
        // A chord on every other beat, a melody note on each, the bass on the bar.
        if (n % 2 == 0)
            for (int v = 0; v < 3; ++v)
                AddNote(aLeft, aRight, at, beatFrames * 2, root * 2 * std::pow(2.0, Major[degree + 2 * v] / 12.0), 0.12,
                        0.2 + 0.3 * v, 4, aRate);
        AddNote(aLeft, aRight, at, beatFrames, root * 4 * std::pow(2.0, Major[int(unit(aRandom) * 10)] / 12.0), 0.08,
                unit(aRandom), 3, aRate);
        if (n % 4 == 0)
            AddNote(aLeft, aRight, at, beatFrames * 4, root / 2 * std::pow(2.0, Major[degree] / 12.0), 0.2, 0.5, 5,
                    aRate);
        // Hi-hat: a short burst of noise.
        const int64_t hat = std::min<int64_t>(aRate / 25, aLength - at);
        // The burst lasts 40 ms, or less at the song's end, so the writes stay inside the buffer.
        for (int64_t k = 0; k < hat; ++k) {
            const float v = float((unit(aRandom) * 2 - 1) * 0.05 * std::exp(-8.0 * double(k) / double(hat)));
            aLeft[size_t(at + k)] += v;
            aRight[size_t(at + k)] += v * 0.8f;
        }
    }
}

void AddNoise(std::vector<float>& aX, double aRmsDb, uint32_t aSeed)
{
    // Half the power hiss, half pink crackle-free surface noise.
    const double rms = FromDb(aRmsDb) / std::sqrt(2.0);
    // Powers of independent noises add up, so each part gets the wanted RMS divided by the root of
    // 2. For uniform noise the peak is the root of 3 times the RMS.
    const std::vector<float> pink = PinkNoise(int64_t(aX.size()), aSeed, rms);
    const std::vector<float> white = SeededNoise(int64_t(aX.size()), aSeed + 7, float(rms * std::sqrt(3.0)));
    for (size_t i = 0; i < aX.size(); ++i)
        aX[i] += pink[i] + white[i];
}

// Crackle as worn records have it: many small clicks, now and then a loud one, and a few pops.
void AddCrackle(std::vector<float>& aX, int aRate, uint32_t aSeed)
{
    const double seconds = double(aX.size()) / aRate;
    const int64_t length = int64_t(aX.size());
    // The counts follow the length: 60 s get 360 small clicks, 30 loud ones and 4 pops.
    std::vector<TDisturbance> all = SpreadDisturbances(length, int(seconds * 6), 0, aRate, aSeed, 0.01f, 0.1f);
    const std::vector<TDisturbance> loud =
        SpreadDisturbances(length, int(seconds / 2), 0, aRate, aSeed + 1, 0.2f, 0.6f);
    const std::vector<TDisturbance> pops =
        SpreadDisturbances(length, 0, int(seconds / 15), aRate, aSeed + 2, 0.02f, 0.1f);
    all.insert(all.end(), loud.begin(), loud.end());
    all.insert(all.end(), pops.begin(), pops.end());
    uint32_t k = 0;
    // The counter gives each disturbance a seed of its own.
    for (const TDisturbance& d : all)
        Inject(aX, d, aRate, aSeed * 100003 + ++k);
}

// Rumble: noise below about 20 Hz, the same in both channels.
std::vector<float> Rumble(int64_t aCount, int aRate, uint32_t aSeed)
{
    std::vector<float> r = SeededNoise(aCount, aSeed);
    const double a = std::exp(-2 * Pi * 20 / aRate);
    double s1 = 0, s2 = 0;
    for (float& x : r) {
        // Two one-pole low-passes in a row, for a steeper fall above 20 Hz than one gives.
        s1 = a * s1 + (1 - a) * x;
        s2 = a * s2 + (1 - a) * s1;
        x = float(s2);
    }
    // The level is set after filtering, which takes away most of the noise's power. The lower
    // limit avoids a division by zero.
    const double scale = FromDb(-40) / std::max(1e-12, Rms(r));
    for (float& x : r)
        x = float(x * scale);
    return r;
}

}   // namespace

TRecordSide MakeRecordSide(const TRecordSideRecipe& aRecipe)
{
    TRecordSide side;
    side.Rate = aRecipe.Rate;
    const int rate = aRecipe.Rate;
    std::mt19937 random(aRecipe.Seed);
    std::uniform_real_distribution<double> unit(0, 1);
    int64_t at = int64_t(aRecipe.LeadInSeconds * rate);
    for (int s = 0; s < aRecipe.Songs; ++s) {
        const double seconds =
            aRecipe.MinSongSeconds + (aRecipe.MaxSongSeconds - aRecipe.MinSongSeconds) * unit(random);
        // Last is included: 10 s at 44100 from frame 0 give 0 to 440999, and the next span starts
        // at 441000.
        side.Songs.push_back({at, at + int64_t(seconds * rate) - 1});
        at = side.Songs.back().Last + 1;
        // No pause follows the last song, so there is one pause fewer than songs.
        if (s + 1 < aRecipe.Songs) {
            const double pause =
                aRecipe.MinPauseSeconds + (aRecipe.MaxPauseSeconds - aRecipe.MinPauseSeconds) * unit(random);
            side.Pauses.push_back({at, at + int64_t(pause * rate) - 1});
            at = side.Pauses.back().Last + 1;
        }
    }
    const int64_t length = at + int64_t(aRecipe.LeadOutSeconds * rate);
    std::vector<float> left(static_cast<size_t>(length)), right(static_cast<size_t>(length));
    std::vector<TFrameSpan> audible = side.Songs;
    for (size_t s = 0; s < side.Songs.size(); ++s) {
        const TFrameSpan span = side.Songs[s];
        const int64_t n = span.Last - span.First + 1;
        std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
        MakeSong(l, r, n, rate, random);
        const double levelDb = -10 - 12 * unit(random);
        // Measured on the left channel before the fades, and applied to both channels so that
        // their balance stays.
        const double level = FromDb(levelDb) / std::max(1e-9, RmsOf(l, 0, n - 1));
        // Fade in over up to a second, fade out over 2 to 5 s down to -60 dB.
        const int64_t fadeIn = int64_t(rate * (0.05 + 0.9 * unit(random)));
        const int64_t fadeOut = int64_t(rate * (2 + 3 * unit(random)));
        if (aRecipe.NoiseDb > -150) {
            // Under surface noise the song is heard only while its fades are above the noise.
            const double out = std::clamp((levelDb - aRecipe.NoiseDb) / 60, 0.0, 1.0);
            // The fade-in rises evenly in amplitude, the fade-out falls evenly in decibels. With
            // the song 20 dB above the noise, in is 0.1, so the first tenth of the fade-in is
            // lost, and out is 20 / 60, so a third of the fade-out still counts as song.
            const double in = std::clamp(FromDb(aRecipe.NoiseDb - levelDb), 0.0, 1.0);
            audible[s] = {span.First + int64_t(double(fadeIn) * in),
                          span.Last - fadeOut + int64_t(double(fadeOut) * out)};
        }
        TFrameSpan quiet;
        if (int(s) == aRecipe.QuietSong) {
            const int64_t q = int64_t(aRecipe.QuietSeconds * rate);
            // Counted from the song's start, while side.Quiet counts from the side's. With n =
            // 1000 and q = 101 this is 450 to 550, both included.
            quiet = {n / 2 - q / 2, n / 2 - q / 2 + q - 1};
            side.Quiet = {span.First + quiet.First, span.First + quiet.Last};
        }
        const int64_t cross = rate / 3;
        for (int64_t i = 0; i < n; ++i) {
            double g = level;
            if (i < fadeIn)
                g *= double(i) / double(fadeIn);
            if (i >= n - fadeOut)
                g *= FromDb(-60.0 * double(i - (n - fadeOut)) / double(fadeOut));
            if (quiet.First >= 0) {
                // The band drops out around the passage, with short cross-fades.
                const int64_t d = std::max(quiet.First - i, i - quiet.Last);
                // d is the distance to the passage, 0 or less inside it: for 450 to 550, frames
                // 440 and 560 both give 10. The gain rises from 0 at the passage's edge to full
                // after a third of a second.
                if (d <= 0)
                    g = 0;
                else if (d < cross)
                    g *= double(d) / double(cross);
            }
            left[size_t(span.First + i)] = float(l[size_t(i)] * g);
            right[size_t(span.First + i)] = float(r[size_t(i)] * g);
        }
        if (quiet.First >= 0) {
            // A soft melody alone in the passage.
            const int64_t q = quiet.Last - quiet.First + 1;
            std::vector<float> ml(static_cast<size_t>(q)), mr(static_cast<size_t>(q));
            const int64_t note = rate / 2;
            // Half-second notes; the last one is shortened to what is left of the passage.
            for (int64_t k = 0; k < q; k += note)
                AddNote(ml, mr, k, std::min(note, q - k), 600 * std::pow(2.0, std::floor(unit(random) * 12) / 12), 1,
                        0.5, 2, rate);
            // One channel is enough to measure, as pan 0.5 makes both alike.
            const double g = FromDb(aRecipe.QuietDb) / std::max(1e-9, RmsOf(ml, 0, q - 1));
            for (int64_t k = 0; k < q; ++k) {
                left[size_t(side.Quiet.First + k)] += float(ml[size_t(k)] * g);
                right[size_t(side.Quiet.First + k)] += float(mr[size_t(k)] * g);
            }
        }
    }
    // Replaced after the loop, which needs the full spans to place the songs.
    side.Songs = audible;
    // The pauses grow by the parts of the fades that the noise hides, so they still fill the room
    // between neighbouring songs.
    for (size_t p = 0; p < side.Pauses.size(); ++p)
        side.Pauses[p] = {audible[p].Last + 1, audible[p + 1].First - 1};
    if (aRecipe.NoiseDb > -150) {
        // Different seeds make the noise of the two channels independent, unlike the rumble below.
        AddNoise(left, aRecipe.NoiseDb, aRecipe.Seed * 31 + 1);
        AddNoise(right, aRecipe.NoiseDb, aRecipe.Seed * 31 + 2);
    }
    if (aRecipe.Crackle) {
        AddCrackle(left, rate, aRecipe.Seed * 37 + 1);
        AddCrackle(right, rate, aRecipe.Seed * 37 + 2);
    }
    if (aRecipe.Rumble) {
        const std::vector<float> r = Rumble(length, rate, aRecipe.Seed * 41);
        for (size_t i = 0; i < size_t(length); ++i) {
            left[i] += r[i];
            right[i] += r[i];
        }
    }
    side.Frames.resize(size_t(length));
    // Limited last, since the sum of song, noise, clicks and rumble can pass full scale.
    for (size_t i = 0; i < size_t(length); ++i)
        side.Frames[i] = {std::clamp(left[i], -1.0f, 1.0f), std::clamp(right[i], -1.0f, 1.0f)};
    return side;
}

TSplitScore ScoreCuts(const TRecordSide& aSide, const std::vector<int64_t>& aCuts, double aToleranceSeconds)
{
    const int64_t tolerance = int64_t(aToleranceSeconds * aSide.Rate);
    std::vector<bool> found(aSide.Pauses.size(), false);
    TSplitScore score;
    for (const int64_t cut : aCuts) {
        bool hit = false;
        // A pause is used up by the first cut that hits it, so a second cut in the same pause
        // counts as false. With a pause of 1000 to 2000 and a tolerance of 100, cuts at 900 and
        // 2100 hit and one at 899 does not.
        for (size_t p = 0; p < aSide.Pauses.size() && !hit; ++p)
            if (!found[p] && cut >= aSide.Pauses[p].First - tolerance && cut <= aSide.Pauses[p].Last + tolerance)
                found[p] = hit = true;
        if (!hit)
            ++score.FalseCuts;
    }
    score.Found = int(std::count(found.begin(), found.end(), true));
    score.Missed = int(found.size()) - score.Found;
    return score;
}

TSilenceDetect RunSilenceDetect(const std::string& aFile, double aThresholdDb, double aMinSeconds,
                                double aLengthSeconds)
{
    TSilenceDetect result;
    const std::string filter =
        "silencedetect=n=" + std::to_string(aThresholdDb) + "dB:d=" + std::to_string(aMinSeconds);
    const TToolResult r =
        RunTool("ffmpeg", {"-hide_banner", "-nostdin", "-i", aFile, "-af", filter, "-f", "null", "-"}, 600000);
    result.ExitCode = r.ExitCode;
    result.Err = r.Err;
    double open = -1;
    static const std::regex mark(R"(silence_(start|end): (-?[0-9.e+-]+))");
    // ffmpeg reports the filter's findings on its error output among other lines, so the marks are
    // picked out and each end is paired with the start before it.
    for (auto it = std::sregex_iterator(r.Err.begin(), r.Err.end(), mark); it != std::sregex_iterator(); ++it) {
        const double t = std::stod((*it)[2].str());
        if ((*it)[1].str() == "start")
            open = t;
        else if (open >= 0) {
            result.Silences.emplace_back(open, t);
            open = -1;
        }
    }
    // A silence still open when the output ends is taken to last until the end of the file.
    if (open >= 0)
        result.Silences.emplace_back(open, aLengthSeconds);
    return result;
}

std::vector<int64_t> SilenceCuts(const TSilenceDetect& aResult, double aLengthSeconds, int aRate)
{
    std::vector<int64_t> cuts;
    const double edge = 0.01;
    // Silences that touch the start or the end, within 10 ms, are not between songs and give no
    // cut. Others are cut in the middle: 10 s to 12 s at 44100 gives frame 485100.
    for (const auto& [first, last] : aResult.Silences)
        if (first > edge && last < aLengthSeconds - edge)
            cuts.push_back(std::llrint((first + last) / 2 * aRate));
    return cuts;
}
