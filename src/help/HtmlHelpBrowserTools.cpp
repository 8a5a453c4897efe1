#include "help/HtmlHelpBrowserTools.h"

#include "help/HtmlUmlCvt.h"

#include <QDir>

#include <filesystem>

namespace {

const std::string FileScheme = "file://";
const char* const FontFace = "<font face=\"Arial,Helvetica\">";

bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& aText)
{
    std::string result;
    for (size_t i = 0; i < aText.size(); ++i) {
        // Both digits must lie inside the text and be valid hex; otherwise the "%" is copied as it
        // stands. "%41" gives 4 * 16 + 1 = 65, the letter "A".
        const int hi = aText[i] == '%' && i + 2 < aText.size() ? HexValue(aText[i + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(aText[i + 2]) : -1;
        if (lo >= 0) {
            result += char(hi * 16 + lo);
            i += 2;
        } else
            result += aText[i];
    }
    return result;
}

}   // namespace

std::string FileNameToURL(const std::string& aFileName)
{
    // The normalising works on the text alone, so the file need not exist and symbolic links are
    // not followed.
    std::filesystem::path full = std::filesystem::absolute(aFileName).lexically_normal();
    static const char* const Hex = "0123456789ABCDEF";
    std::string url = FileScheme;
    // The byte must be unsigned: a negative char would make c >> 4 a negative index into Hex. A
    // space (0x20) becomes "%20".
    for (const unsigned char c : full.string()) {
        if (Unreserved(c))
            url += char(c);
        else {
            url += '%';
            url += Hex[c >> 4];
            url += Hex[c & 15];
        }
    }
    return url;
}

std::string URLToFileName(const std::string& aURL)
{
    if (aURL.compare(0, FileScheme.size(), FileScheme) != 0)
        return aURL;
    std::string rest = aURL.substr(FileScheme.size());
    // Ten characters are matched but nine erased, which keeps the "/" that starts the path.
    if (rest.compare(0, 10, "localhost/") == 0)
        rest.erase(0, 9);
    // The anchor is split off before decoding, so an escaped "%23" within the file name is not
    // taken for its start.
    const size_t hash = rest.find('#');
    const std::string anchor = hash == std::string::npos ? std::string() : rest.substr(hash);
    return PercentDecoded(rest.substr(0, hash)) + anchor;
}

// No separator is added: without a trailing "/", the folder "help" and the target "a.htm" would
// run together as "helpa.htm".
std::string JoinURL(const std::string& aFolder, const std::string& aTarget) { return FileNameToURL(aFolder) + aTarget; }

std::vector<std::string> FilesMatching(const std::string& aMask)
{
    const std::filesystem::path mask(aMask);
    // A mask without a folder part searches the current folder.
    const QDir folder(
        QString::fromStdString(mask.parent_path().empty() ? std::string(".") : mask.parent_path().string()));
    const QStringList names =
        folder.entryList({QString::fromStdString(mask.filename().string())},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Name);
    std::vector<std::string> files;
    for (const QString& name : names)
        files.push_back(folder.filePath(name).toStdString());
    return files;
}

std::string MessagePageHtml(const std::string& aMessage, const std::string& aTitle, const std::string& aPreface,
                            const std::string& aBackground)
{
    std::string page = "<html>\n<head>\n";
    if (!aTitle.empty())
        page += "  <title>" + TextToHtml(aTitle, false) + "</title>\n";
    page += "</head>\n";
    page += aBackground.empty() ? "<body>\n" : "<body background=\"" + TextToHtml(aBackground, false) + "\" nosave>\n";
    if (!aPreface.empty())
        page +=
            std::string(FontFace) + "<font size=+0>\n" + TextToHtml(aPreface, false) + "\n<br>\n<br>\n</font></font>\n";
    // FontFace opens one font element and the size tag a second, hence the two closing tags.
    page += std::string(FontFace) + "<font size=+2>\n" + TextToHtml(aMessage, false) + "\n</font></font>\n";
    page += "</body>\n</html>\n";
    return page;
}
