#pragma once
// Remote control of the main window: other programs of the same user (aurivestra-remote) send
// command lines to the socket "remote-<pid>", and each line is run on the window thread and
// answered with its result code or asked value. A request is "arvr", a tab and the command line;
// any other tag is answered 0 and runs nothing. Requests run one at a time, in the order they
// came, and never inside a filter, a save or a dialog that lets events through: they wait until
// the window is free again. The request "poweroff" alone switches the computer off through the
// system's own command, which asks the system's authorisation: only programs of this user reach
// the socket.
#include "foundation/ArvRemotePlan.h"
#include "platform/UserSocket.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QProcess;
class TMainForm;
class TWavEditor;

class TMainRemote {
public:
    explicit TMainRemote(TMainForm& aForm);
    ~TMainRemote();

    // Listens on "remote-<pid>"; false with Why.
    bool Start(std::string& aWhy);
    // Runs one command line and gives its result.
    int64_t ExecuteRemoteCommand(const std::string& aLine);

private:
    void Answer(const std::string& aRequest, const TUserSocketServer::TReply& aReply);
    // A filter, a save or a dialog holds the window.
    bool WindowBusy() const;
    int64_t Run(const TRemotePlan& aPlan);
    int64_t RunEdit(const TRemotePlan& aPlan);
    int64_t RunFilter(TWavEditor& aEditor, const TRemotePlan& aPlan);
    int64_t RunShow(const TRemotePlan& aPlan);
    int64_t RunEffect(const TRemotePlan& aPlan);
    int64_t Status(const TRemotePlan& aPlan);
    // RECORD: into the document or a file named by the command, in a new document; unsaved work
    // stays where it is and no file is replaced.
    int64_t Record(const TRemotePlan& aPlan);
    int64_t RecorderStatus(TRemoteQuery aQuery) const;
    int64_t Save(const std::string& aFile);
    // Moves the current document's position to Position, as a seek does.
    void SeekTo(int64_t aPosition);
    // The current document has frames to play, or is a stream that brings them.
    bool HasSomethingToPlay() const;
    // Editor mode on; the current slot's editor.
    TWavEditor* EditorOn();
    // Ends the program through its normal close, without questions.
    void CloseWithoutQuestions();

    // Answered 1 once the command started, else 0. A command that fails is logged and told, and
    // the program goes on.
    void PowerOff(const TUserSocketServer::TReply& aReply);
    void PowerOffFailed(const QString& aWhy);

    TMainForm& form;
    TUserSocketServer server;
    std::unique_ptr<QProcess> powerOff;
};
