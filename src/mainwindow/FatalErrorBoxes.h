#pragma once
// The sample store's "FATAL ERROR" boxes as message boxes on the window thread, installed for as
// long as the object lives, so that a full disk or an unreadable file reaches the user.
#include "samplestore/WavTmpStreamErrors.h"

class TFatalErrorBoxes final : public TFatalErrorHandler {
public:
    TFatalErrorBoxes() { SetFatalErrorHandler(this); }
    ~TFatalErrorBoxes() { SetFatalErrorHandler(nullptr); }
    TFatalErrorBoxes(const TFatalErrorBoxes&) = delete;
    TFatalErrorBoxes& operator=(const TFatalErrorBoxes&) = delete;

    // From a worker thread the box is shown on the window thread while the worker waits.
    TFatalErrorAnswer AskAbortRetryIgnore(const std::string& aText) override;
    void ShowError(const std::string& aText) override;
};
