/*
 * Puts the samples in a raw file, has pacat play it in the background and turns the outcome into
 * one message. The constructor starts the playback and WaitDone collects its result. Either may
 * set why, and once it is set each further WaitDone returns false at once.
 */
#include "support/PacatPlayer.h"

#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QStringList>
#include <QTest>

TPacatPlayer::TPacatPlayer(const std::string& aSink, const std::vector<int16_t>& aSamples, const std::string& aFolder)
{
    // The object's address in the name keeps players that live at the same time from writing over
    // each other's file.
    const std::string file = aFolder + "/pacat-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".raw";
    WriteFileBytes(file, std::string(reinterpret_cast<const char*>(aSamples.data()), aSamples.size() * 2));
    process.setProgram("pacat");
    process.setArguments({"--playback", QString::fromStdString("--device=" + aSink), "--raw", "--format=s16le",
                          "--rate=44100", "--channels=2", QString::fromStdString(file)});
    process.start();
    if (!process.waitForStarted(PatienceMs))
        why = "pacat does not start: " + process.errorString().toStdString();
}

TPacatPlayer::~TPacatPlayer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(PatienceMs);
}

bool TPacatPlayer::WaitDone(int aMs)
{
    // The event loop goes on meanwhile: the recording under test runs on its timers.
    if (!why.empty() || !QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, aMs))
        return false;
    // A timeout has returned above with why still empty, so the caller may wait again.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        why = "pacat failed: " + process.readAllStandardError().toStdString();
    return why.empty();
}
