/*
 * Turns help names and links into file paths and looks up which page belongs to a help key. A name
 * is made absolute, then given an extension, and CheckedHelpPage compares canonical paths, so it
 * judges where a link or ".." really ends. THelpContextFiles holds just two file names and builds
 * its ini objects in each call, so its objects keep nothing they have read.
 */
#include "help/HtmlHelpContext.h"

#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const std::string ContextSection = "helpcontext";

// The user file's value when it has the key, even an empty one; else the installed file's.
std::string PageOf(const TCacheIniFile& aUser, const TCacheIniFile& aInstalled, const std::string& aKey)
{
    return aUser.ValueExists(ContextSection, aKey) ? aUser.ReadString(ContextSection, aKey, "")
                                                   : aInstalled.ReadString(ContextSection, aKey, "");
}

}   // namespace

QString ResolveHelpPath(const QString& aFolder, const QString& aName)
{
    QString folder = aFolder;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    const QString name = QDir::isRelativePath(aName) ? folder + aName : aName;
    // cleanPath drops a trailing "/", which the next step restores: folder "/help" with an empty
    // name gives "/help/".
    QString resolved = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    // A folder keeps its trailing "/", so a page name can follow it.
    if ((aName.isEmpty() || aName.endsWith('/')) && !resolved.endsWith('/'))
        resolved += '/';
    return resolved;
}

QString FormNameWithoutInstance(const QString& aName)
{
    // Steps back over the digits at the end. "Form_12" stops at 5, finds "_" before it and gives
    // "Form"; "_1" stays whole, because nothing would be left of the name.
    qsizetype digits = aName.size();
    while (digits > 1 && aName[digits - 1].isDigit())
        --digits;
    if (digits < aName.size() && digits > 1 && aName[digits - 1] == '_')
        return aName.left(digits - 1);
    return aName;
}

QString HelpPageFileName(const QString& aHelpFolder, const QString& aPage)
{
    QString page = ResolveHelpPath(aHelpFolder, aPage);
    const qsizetype hash = page.indexOf('#');
    const QString file = hash < 0 ? page : page.left(hash);
    // The extension goes in front of the anchor: "use#top" becomes "use.htm#top".
    if (QFileInfo(file).suffix().isEmpty())
        page.insert(file.size(), QStringLiteral(".htm"));
    return page;
}

std::optional<QString> CheckedHelpPage(const QString& aHelpFolder, const QString& aPage)
{
    const QString page = HelpPageFileName(aHelpFolder, aPage);
    const qsizetype hash = page.indexOf('#');
    const QFileInfo file(hash < 0 ? page : page.left(hash));
    const QString folder = QFileInfo(aHelpFolder).canonicalFilePath();
    const QString canonical = file.canonicalFilePath();
    // canonicalFilePath is empty for a missing file or folder. The added "/" keeps "/help2/a.htm"
    // from counting as a page of "/help".
    if (folder.isEmpty() || canonical.isEmpty() || !canonical.startsWith(folder + '/') || !file.isFile())
        return std::nullopt;
    // Taken from the resolved file, so a link named "a.htm" that leads to another type is refused.
    const QString suffix = QFileInfo(canonical).suffix().toLower();
    if (suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
        return std::nullopt;
    return hash < 0 ? canonical : canonical + page.mid(hash);
}

THelpLinkTarget HelpLinkTarget(const QUrl& aTarget, const QString& aHelpFolder)
{
    if (aTarget.scheme() == QLatin1String("http") || aTarget.scheme() == QLatin1String("https"))
        return THelpLinkTarget::Web;
    // toLocalFile leaves the anchor out, so only the file itself is checked.
    if (aTarget.isLocalFile() && CheckedHelpPage(aHelpFolder, aTarget.toLocalFile()))
        return THelpLinkTarget::HelpPage;
    return THelpLinkTarget::Refused;
}

THelpContextFiles::THelpContextFiles(QString aInstalledFile, QString aUserFile)
    : installedFile(std::move(aInstalledFile)), userFile(std::move(aUserFile))
{
}

QString THelpContextFiles::UserFileFor(const QString& aInstalledFile)
{
    // The two parts are joined as they stand, so the configuration folder must bring its own
    // trailing separator.
    return QString::fromStdString(GetConfigFolder()) + QFileInfo(aInstalledFile).fileName();
}

QString THelpContextFiles::Page(const QString& aKey) const
{
    return QString::fromStdString(
        PageOf(TCacheIniFile(userFile.toStdString()), TCacheIniFile(installedFile.toStdString()), aKey.toStdString()));
}

QStringList THelpContextFiles::Keys() const
{
    // Each file is read once for the whole listing, not once per key.
    const TCacheIniFile user(userFile.toStdString()), installed(installedFile.toStdString());
    QStringList keys;
    for (const TCacheIniFile* file : {&user, &installed}) {
        for (const std::string& key : file->ReadSection(ContextSection)) {
            const QString k = QString::fromStdString(key);
            // A key from both files is listed once, in the user file's spelling. An installed key
            // hidden by an empty user value has no page and is left out.
            if (!keys.contains(k, Qt::CaseInsensitive) && !PageOf(user, installed, key).empty())
                keys.append(k);
        }
    }
    return keys;
}

bool THelpContextFiles::Write(const QString& aKey, const QString& aPage)
{
    TCacheIniFile user(userFile.toStdString());
    user.WriteString(ContextSection, aKey.toStdString(), aPage.toStdString());
    return user.UpdateFile();
}

bool THelpContextFiles::Delete(const QString& aKey)
{
    const std::string key = aKey.toStdString();
    TCacheIniFile user(userFile.toStdString());
    // Without an installed page the user's key can simply go. Otherwise removing it would bring
    // the installed page back, so an empty value is written to hide it.
    if (TCacheIniFile(installedFile.toStdString()).ReadString(ContextSection, key, "").empty())
        user.DeleteKey(ContextSection, key);
    else
        user.WriteString(ContextSection, key, "");
    return user.UpdateFile();
}
