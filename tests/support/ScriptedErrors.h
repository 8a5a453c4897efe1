#pragma once
// Answers the store's "FATAL ERROR" boxes from a script and records what they said.
#include "samplestore/WavTmpStreamErrors.h"

#include <deque>
#include <string>
#include <vector>

class TScriptedErrors : public TFatalErrorHandler {
public:
    explicit TScriptedErrors(std::deque<TFatalErrorAnswer> aAnswers = {}) : answers(std::move(aAnswers))
    {
        SetFatalErrorHandler(this);
    }
    ~TScriptedErrors() { SetFatalErrorHandler(nullptr); }
    TScriptedErrors(const TScriptedErrors&) = delete;
    TScriptedErrors& operator=(const TScriptedErrors&) = delete;

    TFatalErrorAnswer AskAbortRetryIgnore(const std::string& aText) override
    {
        Asked.push_back(aText);
        if (answers.empty())
            return TFatalErrorAnswer::Abort;   // a script that ran out never loops
        const TFatalErrorAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const std::string& aText) override { Shown.push_back(aText); }

    std::vector<std::string> Asked;
    std::vector<std::string> Shown;

private:
    std::deque<TFatalErrorAnswer> answers;
};
