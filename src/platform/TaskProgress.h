#pragma once
// What every long operation (copying a range, saving, filtering, indexing) shares: it tells a
// progress sink where it is after each block, learns from it whether to go on, and ends with one
// result: done, cancelled, or failed with the reason. The progress window, a batch job or a test
// is the sink.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

enum class TTaskOutcome { Done, Cancelled, Failed };

class TTaskResult {
public:
    static TTaskResult Done() { return TTaskResult(TTaskOutcome::Done, {}); }
    static TTaskResult Cancelled() { return TTaskResult(TTaskOutcome::Cancelled, {}); }
    static TTaskResult Failed(std::string aReason) { return TTaskResult(TTaskOutcome::Failed, std::move(aReason)); }

    TTaskOutcome Outcome() const { return outcome; }
    // Why it failed; empty for the other outcomes.
    const std::string& Reason() const { return reason; }
    bool operator==(TTaskOutcome aValue) const { return outcome == aValue; }

private:
    TTaskResult(TTaskOutcome aOutcome, std::string aReason) : outcome(aOutcome), reason(std::move(aReason)) {}

    TTaskOutcome outcome;
    std::string reason;
};

struct TTaskProgress {
    std::string_view Text;   // what is being done; may be empty
    int64_t Position = 0;    // how far the work has got: the frame, or the bytes of files read
    int Percent = 0;         // share of the work done, 0..100
};

class TProgressSink {
public:
    // Called after each block of work; false: stop, the operation then ends as cancelled.
    virtual bool Report(const TTaskProgress& aProgress) = 0;

protected:
    ~TProgressSink() = default;
};
