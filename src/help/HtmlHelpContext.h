#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The plain half of the help handler: help paths, form names and the context file, which maps
// a help key (a form name, or a form name, "." and a control name) to a page of the help folder.

// Folder gets a trailing "/" when not empty; a name without folder or with a relative one is
// taken inside it, an absolute one as it stands; the result is absolute and clean.
QString ResolveHelpPath(const QString& aFolder, const QString& aName);

// A form name without the suffix of a further instance: "MainForm_1" gives "MainForm",
// "Form2" stays "Form2".
QString FormNameWithoutInstance(const QString& aName);

// The page a help page name stands for, when it may be shown: the file (the part before "#")
// taken inside the help folder (".htm" appended when it has no extension) must exist, lie
// inside the folder once links are resolved and end in ".htm" or ".html". The result is the
// file's canonical path with "#" and the anchor when one was given.
std::optional<QString> CheckedHelpPage(const QString& aHelpFolder, const QString& aPage);

// Where a link of a help page may lead: a web page (http, https) to the desktop's browser, a
// page that CheckedHelpPage accepts into the help window; anything else nowhere.
enum class THelpLinkTarget { Web, HelpPage, Refused };
THelpLinkTarget HelpLinkTarget(const QUrl& aTarget, const QString& aHelpFolder);

// The page T of a request as the handler first builds it: inside the help folder, with ".htm"
// when the name has no extension.
QString HelpPageFileName(const QString& aHelpFolder, const QString& aPage);

// The context file: section [helpcontext], one key per help key, its value a page name relative
// to the help folder, perhaps with "#" and an anchor. Keys compare without regard to case.
// The installed file is read-only; entries made while authoring go to a file of the same name
// in the user's configuration folder, which is read first. An empty value there hides the
// installed entry of the same key.
class THelpContextFiles {
public:
    THelpContextFiles(QString aInstalledFile, QString aUserFile);
    // The user file for an installed context file: its name in the configuration folder.
    static QString UserFileFor(const QString& aInstalledFile);

    const QString& UserFile() const { return userFile; }
    // The page of the key; empty when there is none.
    QString Page(const QString& aKey) const;
    // Every key with a page, each once, the user file's first.
    QStringList Keys() const;
    // Writes key = page into the user file; false when it cannot be written.
    bool Write(const QString& aKey, const QString& aPage);
    // Removes the key's page; false when the user file cannot be written.
    bool Delete(const QString& aKey);

private:
    QString installedFile, userFile;
};
