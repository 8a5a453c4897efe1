/*
 * Turns a storage failure into a German and English text and gets an answer to it from the first
 * of three places that applies: the innermost unattended scope of the calling thread, the
 * installed handler, or standard error with the answer Abort. The functions that return an answer
 * end in Ask; ShowFatalError follows the same order but has no answer to give. The handler is
 * shared by the whole process, while the scopes form a chain for each thread.
 */
#include "samplestore/WavTmpStreamErrors.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace {

// Not owned. The atomic covers the pointer only, so a handler must stay alive until it has been
// replaced and calls already running in it have returned.
std::atomic<TFatalErrorHandler*> InstalledHandler{nullptr};
thread_local TUnattendedStoreErrors* UnattendedErrors = nullptr;

TFatalErrorAnswer Ask(const std::string& aText)
{
    if (TUnattendedStoreErrors::KeptOnThisThread(aText))
        return TFatalErrorAnswer::Abort;
    if (TFatalErrorHandler* handler = InstalledHandler.load())
        return handler->AskAbortRetryIgnore(aText);
    std::fprintf(stderr, "FATAL ERROR\n%s\n", aText.c_str());
    return TFatalErrorAnswer::Abort;
}

// Makes the name absolute for the message without throwing; when that fails the name is shown as
// given. In the folder /home/u, "a/../b.tmp" becomes "/home/u/b.tmp".
std::string ExpandFileName(const std::string& aFileName)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(aFileName, error);
    return error ? aFileName : absolute.lexically_normal().string();
}

}   // namespace

void SetFatalErrorHandler(TFatalErrorHandler* aHandler) { InstalledHandler.store(aHandler); }

// Scopes on one thread nest through outer, so they must end in reverse order and on the thread
// that made them.
TUnattendedStoreErrors::TUnattendedStoreErrors() : outer(UnattendedErrors) { UnattendedErrors = this; }

TUnattendedStoreErrors::~TUnattendedStoreErrors() { UnattendedErrors = outer; }

bool TUnattendedStoreErrors::KeptOnThisThread(const std::string& aText)
{
    if (!UnattendedErrors)
        return false;
    // An empty firstError means that nothing was kept yet; later texts are answered too but
    // dropped.
    if (UnattendedErrors->firstError.empty())
        UnattendedErrors->firstError = aText;
    return true;
}

void ShowFatalError(const std::string& aText)
{
    if (TUnattendedStoreErrors::KeptOnThisThread(aText))
        return;
    if (TFatalErrorHandler* handler = InstalledHandler.load())
        handler->ShowError(aText);
    else
        std::fprintf(stderr, "FATAL ERROR\n%s\n", aText.c_str());
}

TFatalErrorAnswer ShowSourceReadError(const std::string& aFileName)
{
    return Ask(aFileName + "\n\n" + "Fehler beim Lesen der Datei.\n\n" + "Error while reading file stream.\n\n");
}

TFatalErrorAnswer ShowTempFileError(const std::string& aFileName, const std::string& aGermanVerb,
                                    const std::string& aEnglishVerb)
{
    const std::string expanded = ExpandFileName(aFileName);
    // A drive letter means nothing here; the folder of the file tells where space ran out.
    const std::string drive = std::filesystem::path(expanded).parent_path().string();
    return Ask(expanded + "\n\n" + "Fehler beim " + aGermanVerb + " der Temorärdatei. " +
               "Möglicherweise ist nicht genug freier temporärer " + "Speicherplatz auf laufwerk " + drive + ".\n\n" +
               "Error while " + aEnglishVerb + " temporary file stream. " +
               "Possibly there is not enough temporary space " + "on drive " + drive + ".");
}

TFatalErrorAnswer ShowTempWriteError(const std::string& aFileName)
{
    return ShowTempFileError(aFileName, "Schreiben", "writing");
}

TFatalErrorAnswer ShowTempReadError(const std::string& aFileName)
{
    return ShowTempFileError(aFileName, "Lesen", "reading");
}

TFatalErrorAnswer ShowTempMemoryError()
{
    return Ask(std::string("Nicht genug Arbeitsspeicher für den temporären Datenpuffer.\n\n") +
               "Not enough memory for the temporary data buffer.");
}
