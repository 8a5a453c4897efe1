#pragma once
#include <string>
#include <vector>

// Paths and "file://" URLs of help pages, the files a mask names, and the small page that
// shows a message (the help's error page). Text is UTF-8.

// The "file://" URL of a path made absolute against the current folder: every byte other than
// ASCII letters, digits, "-", ".", "_", "~" and "/" is written as a %XX escape. A trailing "/"
// stays, so a folder's URL takes a page name behind it.
std::string FileNameToURL(const std::string& aFileName);
// The path of a "file://" URL (an empty or "localhost" host), its escapes decoded; a "#" and the
// anchor behind it stay attached as they are. Any other text comes back unchanged.
std::string URLToFileName(const std::string& aURL);
// The URL of Folder followed by Target unchanged (a page name, perhaps with "#" and an anchor).
std::string JoinURL(const std::string& aFolder, const std::string& aTarget);

// The full paths of the files matched by Mask, a folder and a name pattern with "*" and "?"
// (matched as spelled), in order of their names.
std::vector<std::string> FilesMatching(const std::string& aMask);

// A page that shows Message in large letters, with Preface above it and Title as its title
// when they are given, on the picture Background (a URL) when that is given.
std::string MessagePageHtml(const std::string& aMessage, const std::string& aTitle, const std::string& aPreface,
                            const std::string& aBackground);
