#pragma once
// A progress sink that counts the reports it hears and says stop once a chosen number has come.
#include "platform/TaskProgress.h"

class TCountingSink final : public TProgressSink {
public:
    // StopAfter: the report that says stop, counted from 1; -1: never stops.
    explicit TCountingSink(int aStopAfter = -1) : stopAfter(aStopAfter) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        ++Reports;
        LastPercent = aProgress.Percent;
        return stopAfter < 0 || Reports < stopAfter;
    }
    int Reports = 0;
    int LastPercent = -1;

private:
    int stopAfter;
};
