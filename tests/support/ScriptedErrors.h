#pragma once
// Answers the store's "FATAL ERROR" boxes from a script and records what they said.
#include "samplestore/WavTmpStreamErrors.h"

#include <deque>
#include <string>
#include <vector>

class TScriptedErrors : public TFatalErrorHandler {
public:
    explicit TScriptedErrors(std::deque<TFatalErrorAnswer> Answers = {}) : answers(std::move(Answers))
    {
        SetFatalErrorHandler(this);
    }
    ~TScriptedErrors() { SetFatalErrorHandler(nullptr); }
    TScriptedErrors(const TScriptedErrors&) = delete;
    TScriptedErrors& operator=(const TScriptedErrors&) = delete;

    TFatalErrorAnswer AskAbortRetryIgnore(const std::string& Text) override
    {
        Asked.push_back(Text);
        if (answers.empty())
            return TFatalErrorAnswer::Abort;   // a script that ran out never loops
        const TFatalErrorAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& Text) override { Shown.push_back(Text); }

    std::vector<std::string> Asked;
    std::vector<std::string> Shown;

private:
    std::deque<TFatalErrorAnswer> answers;
};
