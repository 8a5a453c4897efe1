#pragma once
// Where codec plug-ins live, and the binding of a loader or saver to the library its plug-in
// description names. Every file a description names is taken relative to the description's
// folder and must stay inside it.
#include <memory>
#include <string>
#include <vector>

// The folders codec plug-ins are found and loaded in: "plugins/codecs/" in the program folder,
// then in the user's data folder when the environment gives the user one.
std::vector<std::string> CodecPluginFolders();
// The user's settings of a description (and, with ".off", its switch-off marker): a user's
// plug-in is kept under its path below the user's plug-in folder, so that two of one name in
// different sub-folders keep their own.
std::string CodecPluginConfigFile(const std::string& aInfoFile);
// A description's path as loaders and savers keep it: trimmed and made absolute (not
// lower-cased: names are spelled as the file system spells them).
std::string CodecPluginInfoName(const std::string& aValue);
// The library a description names under [DLL] Key (Decoder or Encoder), as an absolute path
// inside the description's folder; empty with Why set when the description is missing or lies
// outside the plug-in folders, names no library or names one that leads out of its folder.
std::string CodecPluginLibraryPath(const std::string& aInfoFile, const char* aKey, std::string& aWhy);
// The folder a description's files are taken relative to: the folder of its canonical path;
// empty when it cannot be resolved.
std::string CodecPluginDescriptionFolder(const std::string& aInfoFile);

// The description a loader or saver works with and the library it names under Key (Decoder
// for TCodecDecoderLibrary, Encoder for TCodecEncoderLibrary).
template <class TLibrary>
class TCodecPluginBinding {
public:
    explicit TCodecPluginBinding(const char* aKey) : key(aKey) {}

    // Whether Value names another description than the one held.
    bool IsOther(const std::string& aValue) const { return CodecPluginInfoName(aValue) != infoFile; }
    // Lets the library go and loads the one the description Value names.
    void Bind(const std::string& aValue)
    {
        library.reset();
        infoFile = CodecPluginInfoName(aValue);
        error.clear();
        const std::string path = CodecPluginLibraryPath(infoFile, key, error);
        library = path.empty() ? nullptr : TLibrary::Load(path, error);
    }
    const std::string& InfoFile() const { return infoFile; }
    const std::string& Error() const { return error; }   // why no library is loaded
    const TLibrary* Library() const { return library.get(); }

private:
    const char* key;
    std::string infoFile, error;
    std::unique_ptr<TLibrary> library;
};
