#pragma once
// What the entry functions share: a private scratch folder for the files they read, and the
// three kinds of result.
#include "FuzzEntries.h"

#include <span>
#include <string>

// A file of that name in the process's scratch folder (made on first use, removed at exit).
std::string FuzzScratchFile(const std::string& Name);
// Writes Data to the scratch file Name and returns its path.
std::string WriteFuzzInput(std::span<const uint8_t> Data, const std::string& Name);

inline TFuzzResult FuzzAccepted(std::string Text) { return {TFuzzResult::TKind::Accepted, std::move(Text)}; }
inline TFuzzResult FuzzRefused(std::string Why) { return {TFuzzResult::TKind::Refused, std::move(Why)}; }
inline TFuzzResult FuzzBroken(std::string What) { return {TFuzzResult::TKind::Broken, std::move(What)}; }
