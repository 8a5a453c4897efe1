#pragma once
// The main program's questions to the burner (the drives, the speeds of a drive, the disc in it),
// answered by running the engine and writing the answer files the command names. Each answer is
// written beside its file and renamed, so the main program never reads half an answer; an engine
// that is missing or fails gives empty answers.
#include "cdburner/CdBurnerCommand.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCdrdaoRun;

// Writes Lines, one per line, as the file; false with the reason.
bool WriteAnswerFile(const std::string& aFileName, const std::vector<std::string>& aLines, std::string& aWhy);

class TCdBurnerQueries : public QObject {
    Q_OBJECT
public:
    explicit TCdBurnerQueries(std::string aEngine, QObject* aParent = nullptr);
    ~TCdBurnerQueries() override;

    // Each problem, for the user: an engine that failed, an answer that could not be written.
    std::function<void(const std::string& aProblem)> OnProblem;
    // All answers of the command are written.
    std::function<void()> OnFinished;

    // Answers the queries of Command one engine run after the other; a command that comes while
    // others are answered waits for them.
    void Answer(const TCdBurnerCommand& aCommand);
    bool Busy() const { return running != nullptr; }

    // How long an engine run may take before it is ended and answered empty.
    static constexpr int EngineTimeoutMs = 30000;

private:
    struct TStep {
        std::vector<std::string> Arguments;
        std::function<void(const std::string& aOutput)> Write;   // the answers from the output
    };
    void Next();
    void Write(const std::string& aFile, const std::vector<std::string>& aLines);

    std::string engine;
    std::vector<TStep> steps;
    TCdrdaoRun* running = nullptr;
};
