#include "samplestore/WavTmpStreamErrors.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

namespace {

std::atomic<TFatalErrorHandler*> InstalledHandler{nullptr};

TFatalErrorAnswer Ask(const std::string& Text)
{
    if (TFatalErrorHandler* handler = InstalledHandler.load())
        return handler->AskAbortRetryIgnore(Text);
    std::fprintf(stderr, "FATAL ERROR\n%s\n", Text.c_str());
    return TFatalErrorAnswer::Abort;
}

std::string ExpandFileName(const std::string& FileName)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(FileName, error);
    return error ? FileName : absolute.lexically_normal().string();
}

}   // namespace

void SetFatalErrorHandler(TFatalErrorHandler* Handler) { InstalledHandler.store(Handler); }

void ShowFatalError(const std::string& Text)
{
    if (TFatalErrorHandler* handler = InstalledHandler.load())
        handler->ShowError(Text);
    else
        std::fprintf(stderr, "FATAL ERROR\n%s\n", Text.c_str());
}

TFatalErrorAnswer ShowSourceReadError(const std::string& FileName)
{
    return Ask(FileName + "\n\n" + "Fehler beim Lesen der Datei.\n\n" + "Error while reading file stream.\n\n");
}

TFatalErrorAnswer ShowTempFileError(const std::string& FileName, const std::string& GermanVerb,
                                    const std::string& EnglishVerb)
{
    const std::string expanded = ExpandFileName(FileName);
    // A drive letter means nothing here; the folder of the file tells where space ran out.
    const std::string drive = std::filesystem::path(expanded).parent_path().string();
    return Ask(expanded + "\n\n" + "Fehler beim " + GermanVerb + " der Temorärdatei. " +
               "Möglicherweise ist nicht genug freier temporärer " + "Speicherplatz auf laufwerk " + drive + ".\n\n" +
               "Error while " + EnglishVerb + " temporary file stream. " +
               "Possibly there is not enough temporary space " + "on drive " + drive + ".");
}

TFatalErrorAnswer ShowTempWriteError(const std::string& FileName)
{
    return ShowTempFileError(FileName, "Schreiben", "writing");
}

TFatalErrorAnswer ShowTempReadError(const std::string& FileName)
{
    return ShowTempFileError(FileName, "Lesen", "reading");
}

TFatalErrorAnswer ShowTempMemoryError()
{
    return Ask(std::string("Nicht genug Arbeitsspeicher für den temporären Datenpuffer.\n\n") +
               "Not enough memory for the temporary data buffer.");
}
