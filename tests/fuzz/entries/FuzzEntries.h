#pragma once
// The entry functions of the fuzz targets. Each feeds one input through a parser of outside
// data the way the program reads it (from a file where the program opens files by name) and
// says what came of it. The libFuzzer programs and the replay tests call the same functions.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TFuzzResult {
    enum class TKind { Accepted, Refused, Broken };
    TKind Kind = TKind::Accepted;
    // What was read, the reason of a refusal, or the promise the parser broke.
    std::string Text;
};

using TFuzzEntry = TFuzzResult (*)(std::span<const uint8_t> aData);

struct TFuzzTarget {
    const char* Name;   // the folder name of its corpus and crash inputs
    TFuzzEntry Entry;
};

TFuzzResult FuzzRiffWav(std::span<const uint8_t> aData);
TFuzzResult FuzzId3v1(std::span<const uint8_t> aData);
TFuzzResult FuzzId3v2(std::span<const uint8_t> aData);
TFuzzResult FuzzIni(std::span<const uint8_t> aData);
TFuzzResult FuzzTxr(std::span<const uint8_t> aData);
TFuzzResult FuzzPeakFile(std::span<const uint8_t> aData);
TFuzzResult FuzzMP3(std::span<const uint8_t> aData);
TFuzzResult FuzzArv(std::span<const uint8_t> aData);
TFuzzResult FuzzZodHuffman(std::span<const uint8_t> aData);
TFuzzResult FuzzAVI(std::span<const uint8_t> aData);
TFuzzResult FuzzFlacPlugin(std::span<const uint8_t> aData);
TFuzzResult FuzzHttpStream(std::span<const uint8_t> aData);
TFuzzResult FuzzMP3Tags(std::span<const uint8_t> aData);
TFuzzResult FuzzRemote(std::span<const uint8_t> aData);
TFuzzResult FuzzEffectSettings(std::span<const uint8_t> aData);
TFuzzResult FuzzTimerList(std::span<const uint8_t> aData);
TFuzzResult FuzzStreamerLink(std::span<const uint8_t> aData);
TFuzzResult FuzzCddb(std::span<const uint8_t> aData);
TFuzzResult FuzzCddbIni(std::span<const uint8_t> aData);
TFuzzResult FuzzTrackNaming(std::span<const uint8_t> aData);
TFuzzResult FuzzSongList(std::span<const uint8_t> aData);
TFuzzResult FuzzSession(std::span<const uint8_t> aData);
TFuzzResult FuzzCDToc(std::span<const uint8_t> aData);
TFuzzResult FuzzCDModePage(std::span<const uint8_t> aData);
TFuzzResult FuzzCDSense(std::span<const uint8_t> aData);
TFuzzResult FuzzCdrdaoOutput(std::span<const uint8_t> aData);
TFuzzResult FuzzCdBurnList(std::span<const uint8_t> aData);
TFuzzResult FuzzTrackIdentifier(std::span<const uint8_t> aData);
TFuzzResult FuzzBatchSession(std::span<const uint8_t> aData);
TFuzzResult FuzzBatchTemplate(std::span<const uint8_t> aData);
TFuzzResult FuzzTocWriter(std::span<const uint8_t> aData);
TFuzzResult FuzzFilterProfiles(std::span<const uint8_t> aData);

const std::vector<TFuzzTarget>& FuzzTargets();
// The target of that name; null for an unknown one.
const TFuzzTarget* FindFuzzTarget(std::string_view aName);
