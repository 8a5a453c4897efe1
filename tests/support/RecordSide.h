#pragma once
// Synthetic record sides whose pauses are known: songs of a music-like signal (chords of notes with
// overtones, a bass line and hi-hat strokes) with fades, pauses between them, and optionally
// surface noise, crackle and rumble over the whole side. For the track splitter's tests and
// benchmark, and the same sides for the silence detection of the ffmpeg program.
#include "dsp/StereoSample.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRecordSideRecipe {
    int Rate = 44100;
    int Songs = 4;
    double MinSongSeconds = 12, MaxSongSeconds = 20;
    double MinPauseSeconds = 1.5, MaxPauseSeconds = 4;
    double LeadInSeconds = 1, LeadOutSeconds = 2;   // groove before the first and after the last song
    double NoiseDb = -200;                          // surface noise RMS in dBFS; none below -150
    bool Crackle = false;                           // clicks (a few loud) and pops everywhere
    bool Rumble = false;                            // low rumble at -40 dBFS everywhere
    int QuietSong = -1;                             // the song with a quiet passage in its middle
    double QuietSeconds = 5;
    double QuietDb = -40;   // RMS of the quiet passage, dBFS
    uint32_t Seed = 1;
};

struct TFrameSpan {
    int64_t First = -1, Last = -1;
};

struct TRecordSide {
    int Rate = 44100;
    std::vector<TStereoSample> Frames;
    // Where each song is heard: its fades included, but under surface noise only as far as they
    // rise above the noise (a fade's tail below it belongs to the pause).
    std::vector<TFrameSpan> Songs;
    std::vector<TFrameSpan> Pauses;   // between consecutive songs
    TFrameSpan Quiet;                 // the quiet passage, if any
    double Seconds() const { return double(Frames.size()) / Rate; }
};

TRecordSide MakeRecordSide(const TRecordSideRecipe& aRecipe);

struct TSplitScore {
    int Found = 0;       // pauses with a cut in them, or within the tolerance of their ends
    int Missed = 0;      // pauses without
    int FalseCuts = 0;   // cuts that found no pause (a second cut in the same pause counts too)
};
// Cuts are the first frames of the tracks after the first one.
TSplitScore ScoreCuts(const TRecordSide& aSide, const std::vector<int64_t>& aCuts, double aToleranceSeconds);

// The silences ffmpeg's silencedetect finds in a file, in seconds; a silence still open at the end
// runs to Length. ExitCode of the run, -1 when it could not run.
struct TSilenceDetect {
    int ExitCode = -1;
    std::string Err;
    std::vector<std::pair<double, double>> Silences;
};
TSilenceDetect RunSilenceDetect(const std::string& aFile, double aThresholdDb, double aMinSeconds,
                                double aLengthSeconds);
// The middles of the silences that lie between two stretches of sound (not touching either end).
std::vector<int64_t> SilenceCuts(const TSilenceDetect& aResult, double aLengthSeconds, int aRate);
