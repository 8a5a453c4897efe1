#pragma once
// The main of a benchmark program that runs outside programs through Qt's process class.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Benchmarks of windows name QApplication as the application.
template <class TApplication = QCoreApplication>
int RunBenchmarksWithQt(int argc, char** argv)
{
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
