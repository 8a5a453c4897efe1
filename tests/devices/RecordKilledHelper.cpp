// Records from a capture device of the sound server into a WAVE file until it is killed: the
// program the killed-recording test ends with SIGKILL. Arguments: device number, file.
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/RecordEngine.h"
#include "devices/WavInpDX.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s device file\n", argv[0]);
        return 2;
    }
    auto saver = std::make_unique<TWavSaveRiffPcm>();
    saver->SetFrequency(44100);
    saver->SetStereo(true);
    saver->SetBitsPerSample(16);
    if (!saver->Open(argv[2])) {
        std::fprintf(stderr, "%s\n", saver->ErrorText().c_str());
        return 1;
    }
    TWavInpDX input;
    TRecordEngine engine(nullptr);
    TRecordEngine::TRecordSettings settings;
    settings.Device = std::atoi(argv[1]);
    std::string why;
    if (!engine.StartIntoFile(input, std::move(saver), settings, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    QObject::connect(&engine, &TRecordEngine::Failed, [](const std::string& aWhy) {
        std::fprintf(stderr, "%s\n", aWhy.c_str());
        QCoreApplication::exit(1);
    });
    return app.exec();
}
