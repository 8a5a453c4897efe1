/*
 * Finds other running copies started from the same folder and lets a callback decide whether this
 * one goes on. TInstanceAnswer is the listening side and replies to two requests, one for the
 * folder hash and one to come to the front. CheckSingleInstance is the asking side: it goes
 * through the sockets of the other processes and compares their replies with its own hash. Both
 * sides use FolderHash, so a change to it makes copies with the old and the new hash miss each
 * other.
 */
#include "mainwindow/SingleInstance.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

const std::string SocketPrefix = "instance-";
const std::string Query = "FOLDERHASH";
const std::string ToFront = "TOFRONT";
// A peer that does not answer in this time counts as started from another folder.
constexpr int QueryTimeoutMs = 2000;
constexpr int WarningTimeoutMs = 10000;

// The socket of this process.
std::string OwnName() { return SocketPrefix + std::to_string(getpid()); }

std::string CurrentFolder()
{
    // The error_code form does not throw; if the folder cannot be read, the result is an empty
    // text.
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

}   // namespace

int FolderHash(const std::string& aFolder)
{
    // "/Home/Arv" and "/home/arv" give the same hash, while bytes outside A to Z, such as those of
    // accented letters, stay as they are.
    std::string lowered = aFolder;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return HashText(lowered);
}

bool TInstanceAnswer::Start(std::function<void()> aToFront, std::string& aWhy)
{
    return server.Listen(
        OwnName(),
        [toFront = std::move(aToFront)](const std::string& aRequest) {
            // Without a callback this request falls through and gets an empty reply, as an unknown
            // one does.
            if (aRequest == ToFront && toFront) {
                toFront();
                return ToFront;
            }
            // The folder is read for each request, so the reply follows a later change of the
            // current folder.
            return aRequest == Query ? std::to_string(FolderHash(CurrentFolder())) : std::string();
        },
        aWhy);
}

bool CheckSingleInstance(const std::function<TInstanceChoice(const std::string& aFolder)>& aAsk)
{
    const std::string own = OwnName();
    TInstanceChoice answer;
    do {
        // Reset for each pass: if the other copy has quit after a Retry, nothing is asked, the
        // answer stays Ignore and the loop ends.
        answer = TInstanceChoice::Ignore;
        const std::string folder = CurrentFolder();
        const std::string hash = std::to_string(FolderHash(folder));
        // Sockets are listed anew in each pass. With two matching peers, Retry for the first and
        // Ignore for the second end the loop, since the later answer replaces the earlier one.
        for (const std::string& peer : ListUserSockets(SocketPrefix)) {
            // This process may already be listening; without the skip it would find its own folder
            // and warn about itself.
            if (std::filesystem::path(peer).filename() == own)
                continue;
            std::string why;
            if (AskUserSocket(peer, Query, QueryTimeoutMs, why) != hash)
                continue;
            answer = aAsk(folder);
            if (answer == TInstanceChoice::Abort) {
                // The user goes on with the copy that runs, which may be minimised or hidden.
                AskUserSocket(peer, ToFront, QueryTimeoutMs, why);
                return false;
            }
        }
    } while (answer == TInstanceChoice::Retry);
    return true;
}

TInstanceChoice AskDoubleInstance(const std::string& aFolder)
{
    // The settings are not read yet: the texts come in the language the program starts with.
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    QMessageBox box(QMessageBox::Warning, TxtRscToQString(texts.GetText("Error")),
                    QString::fromStdString(aFolder) + "\n\n" + TxtRscToQString(texts.GetText("ErrDoubleInstance")),
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    // The buttons speak the box's language, which the text names them in.
    for (const auto& [button, key] : {std::pair{QMessageBox::Abort, "Abort"}, std::pair{QMessageBox::Retry, "Retry"},
                                      std::pair{QMessageBox::Ignore, "Ignore"}})
        box.button(button)->setText(TxtRscToQString(texts.GetText(key)));
    // The box is the timer's context, so the call is dropped if the box is gone before the time is
    // up.
    QTimer::singleShot(WarningTimeoutMs, &box, [&box] { box.done(QMessageBox::Abort); });
    QApplication::setActiveWindow(&box);
    switch (box.exec()) {
    case QMessageBox::Retry:
        return TInstanceChoice::Retry;
    case QMessageBox::Ignore:
        return TInstanceChoice::Ignore;
    // Any result other than Retry or Ignore ends the start, the timeout included.
    default:
        return TInstanceChoice::Abort;
    }
}
