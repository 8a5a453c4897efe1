/*
 * Turns a file name into an opened loader, runs the dialog that picks another file, and prepares
 * an output device for playing. The functions keep no state between calls: the caller owns the
 * loader it gets back and passes in the dialog and the device. Failure is reported through the
 * return value, as null, an empty string or false.
 */
#include "setup/CodecListening.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavLoadMP3.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "devices/WavOut.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

template <typename TLoader>
std::unique_ptr<TWavLoad> Opened(const std::string& aFileName, std::string& aWhy)
{
    auto loader = std::make_unique<TLoader>();
    if (loader->Open(aFileName))
        return loader;
    // The message is copied out before the return, because the loader that holds it is destroyed
    // when this function ends without handing it over.
    aWhy = loader->ErrorText();
    return nullptr;
}

}   // namespace

std::unique_ptr<TWavLoad> OpenTestFile(const std::string& aFileName, std::string& aWhy)
{
    return UpperExtension(aFileName) == ".MP3" ? Opened<TWavLoadMP3>(aFileName, aWhy)
                                               : Opened<TWavLoadRiffPCM>(aFileName, aWhy);
}

QFileDialog* CreateTestFileDialog(QWidget* aOwner)
{
    auto* d = new QFileDialog(aOwner);
    d->setObjectName(QStringLiteral("odlg"));
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("*.wav *.mp3"));
    return d;
}

std::string AskTestFile(QFileDialog* aDialog, const std::string& aFileName)
{
    aDialog->setDirectory(QFileInfo(QString::fromStdString(aFileName)).absolutePath());
    if (aDialog->exec() != QDialog::Accepted || aDialog->selectedFiles().isEmpty())
        return {};
    return aDialog->selectedFiles().constFirst().toStdString();
}

bool StartTestOutput(TWavOut& aOut, int32_t aFrequency, int aChannels, int64_t aBufferBytes)
{
    aOut.SetFrequency(aFrequency);
    aOut.SetBitsPerSample(16);
    aOut.SetChannels(aChannels);
    aOut.SetBufferSize(aBufferBytes);
    aOut.SetPreProcessLimit(aBufferBytes);
    aOut.SetOpen(true);
    if (!aOut.Open())
        return false;
    aOut.SetStart(true);
    return true;
}
