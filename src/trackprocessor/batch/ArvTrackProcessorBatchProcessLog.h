#pragma once
// The run window's log and total progress apart from its window. Several files may run at once,
// yet the log reads as if they ran one after another: each file's lines wait in a block of their
// own and join the log when the file ends and every file started before it has ended too.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The current date and time as the system's short date and long time formats give them.
std::string BatchLogTimeStamp();

// The run's progress in percent: Steps done before plus the running files' progress (percent
// each, summed) over all steps of the run.
int BatchTotalPercent(int aPercentSum, int aStepsDone, int aTotalSteps);

class TBatchProcessLog {
public:
    // A block for the next file, in the order the files start.
    int64_t Open();
    void Add(int64_t aBlock, std::string aLine);
    // The file of Block has ended: the lines that may now join the log, in order (its own and
    // those of later files that ended before it, or nothing while an earlier file still runs).
    [[nodiscard]] std::vector<std::string> Close(int64_t aBlock);
    // Every block, ended or not, in order; none is left open (the run is over).
    [[nodiscard]] std::vector<std::string> TakeAll();

private:
    struct TBlock {
        int64_t Id = 0;
        std::vector<std::string> Lines;
        bool Closed = false;
    };
    TBlock* Find(int64_t aBlock);

    std::deque<TBlock> blocks;
    int64_t nextId = 1;
};
