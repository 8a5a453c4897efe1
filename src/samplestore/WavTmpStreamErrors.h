#pragma once
// The "FATAL ERROR" boxes with which every layer of the sample store reports read and write
// failures. The store is plain C++: the boxes reach the user through a handler that the window
// layer installs (a message box) and that tests script.
#include <functional>
#include <optional>
#include <string>

enum class TFatalErrorAnswer { Abort, Retry, Ignore };

class TFatalErrorHandler {
public:
    // A box with caption "FATAL ERROR", the error icon and the buttons Abort, Retry and Ignore.
    virtual TFatalErrorAnswer AskAbortRetryIgnore(const std::string& aText) = 0;
    // A box with caption "FATAL ERROR", the error icon and an OK button.
    virtual void ShowError(const std::string& aText) = 0;

protected:
    ~TFatalErrorHandler() = default;
};

// Installs the handler for the whole process (nullptr: none). Stores may run on other threads than
// the window thread; the handler must cope with that. Without a handler the text goes to standard
// error and the answer is Abort, so a missing handler never hides a failure or loops.
void SetFatalErrorHandler(TFatalErrorHandler* aHandler);

// While one lives, the boxes raised on its thread reach no handler: each is answered Abort at once
// and its text kept. A thread that nobody answers for (a batch worker, which the window thread may
// be waiting for) sets one, so that a storage error ends its work as failed, with the text as
// the reason, instead of leaving it waiting on a box that cannot come up.
class TUnattendedStoreErrors {
public:
    TUnattendedStoreErrors();
    ~TUnattendedStoreErrors();
    TUnattendedStoreErrors(const TUnattendedStoreErrors&) = delete;
    TUnattendedStoreErrors& operator=(const TUnattendedStoreErrors&) = delete;

    // The text of the first box raised meanwhile; empty when none was.
    const std::string& FirstError() const { return firstError; }
    // The boxes ask this first: true when the calling thread has one, which kept Text.
    static bool KeptOnThisThread(const std::string& aText);

private:
    TUnattendedStoreErrors* outer;
    std::string firstError;
};

void ShowFatalError(const std::string& aText);
TFatalErrorAnswer ShowSourceReadError(const std::string& aFileName);
TFatalErrorAnswer ShowTempFileError(const std::string& aFileName, const std::string& aGermanVerb,
                                    const std::string& aEnglishVerb);
TFatalErrorAnswer ShowTempWriteError(const std::string& aFileName);
TFatalErrorAnswer ShowTempReadError(const std::string& aFileName);
// Memory-mode storage could not get a block from the heap.
TFatalErrorAnswer ShowTempMemoryError();

// Runs Step until it succeeds or the user stops retrying. Ask shows the box after a failure;
// an Abort answer raises OnAbort (when set). Returns nothing on success, else the final answer
// (Ignore or Abort).
template <typename TStep, typename TAsk>
std::optional<TFatalErrorAnswer> RetryUntilDone(TStep aStep, TAsk aAsk, const std::function<void()>& aOnAbort)
{
    while (!aStep()) {
        const TFatalErrorAnswer answer = aAsk();
        if (answer == TFatalErrorAnswer::Retry)
            continue;
        if (answer == TFatalErrorAnswer::Abort && aOnAbort)
            aOnAbort();
        return answer;
    }
    return std::nullopt;
}
