/*
 * Puts the lines of files that overlap in time back into starting order and works out the run's
 * overall percentage. Open gives the number that Add and Close take. Lines stay in their block
 * until Close or TakeAll moves them out.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchProcessLog.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

std::string BatchLogTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    return (locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat))
        .toStdString();
}

int BatchTotalPercent(int aPercentSum, int aStepsDone, int aTotalSteps)
{
    if (aTotalSteps <= 0)
        return 0;
    // With 150 percent summed over the running files, 2 steps done and 8 in all, (1.5 + 2) / 8
    // gives 43.75, rounded to 44.
    return int(std::lrint((double(aPercentSum) / 100.0 + aStepsDone) / aTotalSteps * 100.0));
}

int64_t TBatchProcessLog::Open()
{
    blocks.push_back({nextId, {}, false});
    return nextId++;
}

TBatchProcessLog::TBlock* TBatchProcessLog::Find(int64_t aBlock)
{
    const auto at = std::find_if(blocks.begin(), blocks.end(), [aBlock](const TBlock& b) { return b.Id == aBlock; });
    return at == blocks.end() ? nullptr : &*at;
}

void TBatchProcessLog::Add(int64_t aBlock, std::string aLine)
{
    // A line for a block already handed out is dropped.
    if (TBlock* block = Find(aBlock))
        block->Lines.push_back(std::move(aLine));
}

std::vector<std::string> TBatchProcessLog::Close(int64_t aBlock)
{
    if (TBlock* block = Find(aBlock))
        block->Closed = true;
    std::vector<std::string> due;
    // Only the front counts: with blocks 1 and 2 open, closing 2 yields nothing, and closing 1
    // then yields the lines of both.
    while (!blocks.empty() && blocks.front().Closed) {
        std::vector<std::string>& lines = blocks.front().Lines;
        due.insert(due.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        blocks.pop_front();
    }
    return due;
}

std::vector<std::string> TBatchProcessLog::TakeAll()
{
    std::vector<std::string> all;
    for (TBlock& block : blocks)
        all.insert(all.end(), std::make_move_iterator(block.Lines.begin()), std::make_move_iterator(block.Lines.end()));
    blocks.clear();
    return all;
}
