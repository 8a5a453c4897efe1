#pragma once
#include <string>
#include <vector>

// Outside programs (sox, lame, mpg123, ffmpeg, ...) run directly, never through a shell.
bool HaveTool(const std::string& program);

struct TToolResult {
    int ExitCode = -1;          // -1: could not start or did not finish
    std::string Out;            // standard output
    std::string Err;            // standard error
};
TToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                    int timeoutMs = 60000);
