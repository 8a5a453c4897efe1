/*
 * Finds the kind of a loader by trying its class against the known loader classes, and copies out
 * the details that class offers. The first cast that succeeds decides, so a class derived from
 * another one tested here has to come before its base. Fields a branch does not set keep their
 * defaults.
 */
#include "audiofiles/LoadedFormat.h"

#include "audiofiles/WavLoadAVI.h"
#include "audiofiles/WavLoadArv.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "audiofiles/WavLoadArvZOD.h"
#include "audiofiles/WavLoadMP3.h"
#include "audiofiles/WavLoadRiffACM.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavLoadStream.h"

namespace {

// The codec's own description of the format and of itself, as far as the codec layer knows them.
template <class TCodecLoader>
void TakeCodecDetails(const TCodecLoader& aLoader, TLoadedFormat& aFormat)
{
    // The optional is filled only when the loader reports success; otherwise it stays empty.
    if (TAudioCodecFormat format; aLoader.GetFormatDetails(format))
        aFormat.CodecFormat = std::move(format);
    if (TAudioCodecInfo codec; aLoader.GetDriverDetails(codec))
        aFormat.CodecDriver = std::move(codec);
}

}   // namespace

TLoadedFormat DescribeLoadedFormat(const TWavLoad* aLoader)
{
    TLoadedFormat f;
    if (!aLoader)
        return f;
    // Stays when no cast below matches, which sets an unknown loader apart from none at all.
    f.Kind = TLoadedFormatKind::Other;
    if (const auto* riff = dynamic_cast<const TWavLoadRiffUncompressed*>(aLoader)) {
        // An uncompressed loader that is not the PCM one counts as float.
        f.Kind = dynamic_cast<const TWavLoadRiffPCM*>(riff) ? TLoadedFormatKind::RiffPcm : TLoadedFormatKind::RiffFloat;
        f.ExtensibleHeader = riff->SubFormat() != 0;
    } else if (const auto* acm = dynamic_cast<const TWavLoadRiffACM*>(aLoader)) {
        f.Kind = TLoadedFormatKind::RiffCodec;
        TakeCodecDetails(*acm, f);
        // Both calls must give iterators into the same bytes; the copy no longer depends on the
        // loader.
        f.WaveFormat.assign(acm->GetWaveFormat().begin(), acm->GetWaveFormat().end());
    } else if (const auto* avi = dynamic_cast<const TWavLoadAVI*>(aLoader)) {
        f.Kind = TLoadedFormatKind::Avi;
        TakeCodecDetails(*avi, f);
    } else if (const auto* mp3 = dynamic_cast<const TWavLoadMP3*>(aLoader)) {
        f.Kind = TLoadedFormatKind::MP3;
        f.Bitrate = mp3->Bitrate();
        f.VBR = mp3->VBR();
    } else if (const auto* zod = dynamic_cast<const TWavLoadArvZOD*>(aLoader)) {
        f.Kind = TLoadedFormatKind::ArvZOD;
        f.Bitrate = zod->Bitrate();
        f.VBR = zod->VBR();
    } else if (dynamic_cast<const TWavLoadArv*>(aLoader)) {
        f.Kind = TLoadedFormatKind::Arv;
    } else if (const auto* plugin = dynamic_cast<const TWavLoadArvPlugin*>(aLoader)) {
        f.Kind = TLoadedFormatKind::ArvPlugin;
        f.Bitrate = plugin->BitRate();
        f.VBR = plugin->VBR();
    } else if (dynamic_cast<const TWavLoadStream*>(aLoader)) {
        f.Kind = TLoadedFormatKind::Stream;
    }
    return f;
}
