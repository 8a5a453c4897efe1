#pragma once
// What the entry functions share: a private scratch folder for the files they read, and the
// three kinds of result.
#include "FuzzEntries.h"

#include <span>
#include <string>

// A file of that name in the process's scratch folder (made on first use, removed at exit).
std::string FuzzScratchFile(const std::string& aName);
// Writes Data to the scratch file Name and returns its path.
std::string WriteFuzzInput(std::span<const uint8_t> aData, const std::string& aName);

// Opens the input, written to the scratch file Name, with OpenAudioFile, then reads from the
// start, from a sought position and through a second reader. A refusal must say why; an open
// file must deliver the frames it counts.
TFuzzResult FuzzAudioFile(std::span<const uint8_t> aData, const std::string& aName);

inline TFuzzResult FuzzAccepted(std::string aText) { return {TFuzzResult::TKind::Accepted, std::move(aText)}; }
inline TFuzzResult FuzzRefused(std::string aWhy) { return {TFuzzResult::TKind::Refused, std::move(aWhy)}; }
inline TFuzzResult FuzzBroken(std::string aWhat) { return {TFuzzResult::TKind::Broken, std::move(aWhat)}; }
