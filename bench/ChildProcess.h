#pragma once
// Programs that run beside a benchmark for as long as it needs them: ended (killed) and waited
// for when their handle goes.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

struct TProcessEnder {
    void operator()(QProcess* aProcess) const
    {
        aProcess->kill();
        aProcess->waitForFinished(5000);
        delete aProcess;
    }
};
using TChild = std::unique_ptr<QProcess, TProcessEnder>;

// pacat playing raw 16-bit stereo 44.1 kHz File into Device (empty: the server's default sink).
inline TChild StartPacat(const std::string& aFile, const std::string& aDevice = {})
{
    TChild pacat(new QProcess);
    QStringList args{"--playback", "--raw", "--format=s16le", "--rate=44100", "--channels=2"};
    if (!aDevice.empty())
        args << QString::fromStdString("--device=" + aDevice);
    pacat->start("pacat", args << QString::fromStdString(aFile));
    pacat->waitForStarted(5000);
    return pacat;
}
