#pragma once
// The end signal: "endsignal.mp3" from the program folder, played on a thread of its own so that
// a user away from the screen hears that a long job has finished. Also the loop that plays a
// short sound file once, which the welcome sound shares.
#include <chrono>
#include <stop_token>
#include <string>

// Starts the end signal and returns at once; nothing while one still plays, so two quick calls
// give one sound. A missing file or a device that does not open is silently no sound. The
// device is the configured playback device of the configured kind, read from the settings file.
// Whether the end signal is wanted at all ([Flags] AcousticEndSignal) is the caller's question.
void PlayEndSignal();
// Sounds the end signal for a job begun at Started, when Wanted and the job took more than ten
// seconds.
void PlayEndSignalAfter(std::chrono::steady_clock::time_point aStarted, bool aWanted);
// True from PlayEndSignal until its thread has ended.
bool EndSignalPlaying();
// The program is closing: a playing end signal stops at its next block, and none starts again.
void MarkProgramClosing();

// Plays File on Device of the configured kind on the calling thread until its end, ten times
// its length at most, or until Stop is requested; blocks of 256 frames.
void PlaySoundFile(const std::string& aFileName, int aDevice, const std::stop_token& aStop);
// Sleeps, waking early when Stop is requested; false then.
bool SleepUnlessStopped(const std::stop_token& aStop, std::chrono::milliseconds aTime);
