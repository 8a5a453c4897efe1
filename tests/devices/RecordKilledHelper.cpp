// Records from a capture device of the sound server into a file until it is killed: the program
// the killed-recording tests end with SIGKILL. Arguments: device number, file. The file's
// extension chooses the saver: ".wav" RIFF WAVE, ".mp3" MP3 through the encoder library, ".arv"
// the program's own container; each 16-bit stereo at 44,100 Hz.
#include "audiofiles/WavSaveArv.h"
#include "audiofiles/WavSaveMP3.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/RecordEngine.h"
#include "devices/WavInpDX.h"
#include "platform/MP3Encoder.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::unique_ptr<TWavSave> SaverFor(const std::string& aFile)
{
    const std::string ext = aFile.size() > 4 ? aFile.substr(aFile.size() - 4) : std::string();
    if (ext == ".mp3") {
        if (!LoadMP3EncoderDll(1)) {
            std::fprintf(stderr, "%s\n", MP3EncoderDllError().c_str());
            return nullptr;
        }
        return std::make_unique<TWavSaveMP3>();
    }
    if (ext == ".arv")
        return std::make_unique<TWavSaveArvPcm>();
    return std::make_unique<TWavSaveRiffPcm>();
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s device file\n", argv[0]);
        return 2;
    }
    TWavInpDX input;
    TRecordEngine engine(nullptr);
    TRecordEngine::TRecordSettings settings;
    settings.Device = std::atoi(argv[1]);
    const std::string file = argv[2];
    const auto openFile = [&file](std::string& aWhy) -> std::unique_ptr<TWavSave> {
        std::unique_ptr<TWavSave> saver = SaverFor(file);
        if (!saver)
            return nullptr;
        saver->SetFrequency(44100);
        saver->SetStereo(true);
        saver->SetBitsPerSample(16);
        if (!saver->Open(file)) {
            aWhy = saver->ErrorText();
            return nullptr;
        }
        return saver;
    };
    std::string why;
    if (!engine.StartIntoFile(input, openFile, settings, why)) {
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
