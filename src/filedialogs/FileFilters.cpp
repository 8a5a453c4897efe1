/*
 * Builds the filter strings for Qt file dialogs by walking the plug-in manager once per dialog.
 * Listed applies the same test for both, and only the library name it is given differs: Decoder
 * for opening, Encoder for saving. The save walk also writes numbers back into the manager's
 * records, so the manager must outlive neither list but must be writable there.
 */
#include "filedialogs/FileFilters.h"

#include "audiofiles/ArvPluginManager.h"

namespace {

// Entry numbers count from 1, so the seven built-in save entries take 1 to 7. Adding or removing a
// built-in entry must change this number too.
constexpr int FirstPluginSaveFilter = 8;

bool Listed(const TArvPluginManagerInfo& aInfo, const std::string& aLibrary)
{
    return aInfo.GetEnabled() && aInfo.UnavailableReason.empty() && !aLibrary.empty() && !aInfo.FileExtension.empty();
}

QString Entry(const QString& aDescription, const QString& aPatterns) { return aDescription + " (" + aPatterns + ")"; }

}   // namespace

QStringList OpenDialogFilters(const QString& aSupportedText, const TArvPluginManager& aPlugins)
{
    QStringList extensions = {"wav", "arv", "mp3", "avi"};
    QStringList pluginEntries;
    for (int i = 0; i < aPlugins.GetCount(); ++i) {
        const TArvPluginManagerInfo& info = aPlugins.GetInfo(i);
        if (!Listed(info, info.Decoder))
            continue;
        const QString extension = QString::fromStdString(info.FileExtension);
        extensions << extension;
        // The description carries its own bracket and Entry adds the pattern, so extension xyz
        // gives "Name (*.xyz) (*.xyz)".
        pluginEntries << Entry(QString::fromStdString(info.FileDescription) + " (*." + extension + ")",
                               "*." + extension);
    }
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << "*." + extension;
    QStringList filters = {Entry(aSupportedText + " (" + extensions.join(',') + ")", patterns.join(' ')),
                           "Microsoft RIFF (wav) (*.wav)", "MPEG Layer III (mp3) (*.mp3)",
                           "Aurivestra Formats (arv) (*.arv)",
                           "Microsoft AVI Video (Audio Track Import) (avi) (*.avi)"};
    return filters + pluginEntries;
}

QStringList SaveDialogFilters(TArvPluginManager& aPlugins)
{
    QStringList filters = {"Microsoft RIFF PCM (wav) (*.wav)",
                           "Microsoft Audio Compression Manager (wav) (*.wav)",
                           "MPEG Layer III Encoder Intern (mp3) (*.mp3)",
                           "MPEG Layer III Encoder Extern (mp3) (*.mp3)",
                           "Aurivestra Audio Compressor (arv) (*.arv)",
                           "Aurivestra ADPCM 4-Bit (arv) (*.arv)",
                           "Aurivestra PCM (arv) (*.arv)"};
    int saving = 0;
    for (int i = 0; i < aPlugins.GetCount(); ++i) {
        TArvPluginManagerInfo& info = aPlugins.GetInfo(i);
        if (!Listed(info, info.Encoder))
            continue;
        // Counts listed encoders, not loop positions: if plug-in 0 has no encoder, plug-ins 1 and
        // 2 get 8 and 9.
        info.SaveFilterIndex = FirstPluginSaveFilter + saving++;
        const QString extension = QString::fromStdString(info.FileExtension);
        filters << Entry(QString::fromStdString(info.FileDescription) + " (" + extension + ")", "*." + extension);
    }
    return filters;
}
