// Every seed of the fuzz corpus and every crash input the fuzzers found replays through the
// same entry function as its fuzz target, in every test run: none may break a promise of its
// reader, every seed is read, and every crash input gives what its fix made of it.
#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

struct ReplayCase {
    std::string Target;
    std::string Kind;   // "corpus" or "crashes"
    fs::path File;
};

void PrintTo(const ReplayCase& c, std::ostream* os)
{
    *os << c.Kind << "/" << c.Target << "/" << c.File.filename().string();
}

std::vector<ReplayCase> Inputs()
{
    std::vector<ReplayCase> all;
    for (const char* kind : {"corpus", "crashes"})
        for (const TFuzzTarget& t : FuzzTargets()) {
            const fs::path folder = fs::path(ARV_FUZZ_DIR) / kind / t.Name;
            if (!fs::is_directory(folder))
                continue;
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                if (e.is_regular_file())
                    all.push_back({t.Name, kind, e.path()});
        }
    std::sort(all.begin(), all.end(), [](const ReplayCase& a, const ReplayCase& b) { return a.File < b.File; });
    return all;
}

std::vector<uint8_t> Bytes(const fs::path& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the fix of each crash input gives: the kind of result and a piece of its text.
struct CrashOutcome {
    const char* Target;
    const char* File;
    TFuzzResult::TKind Kind;
    const char* Text;
};
const std::vector<CrashOutcome> CrashOutcomes{
    // A-law declared with 27,759-byte frames: the read buffer grew to 900 MB.
    {"riffwav", "alaw-block-align-27759.wav", TFuzzResult::TKind::Refused, "the block size does not fit the codec"},
    // A-law whose data chunk is cut off before its first byte, with a frame count: opened empty.
    {"riffwav", "acm-data-cut-to-nothing.wav", TFuzzResult::TKind::Refused, "holds no audio"},
    // A version 2.4 frame holding only its data length: kept empty, and lost on save.
    {"id3v2", "v24-frame-empty-behind-its-length.mp3", TFuzzResult::TKind::Accepted, "1 frames\nTIT2=Kept\n"},
    // A stream header of two channels over mono frames: the decoder read a second channel that
    // was not there.
    {"flacplugin", "stereo-header-mono-frames.flac", TFuzzResult::TKind::Refused, "cannot open"},
    // A drive line whose device path holds a NUL: offered, though no quotes could pass it back.
    {"cdrdaooutput", "device-path-with-a-nul.txt", TFuzzResult::TKind::Accepted, "0 drives"},
    // A track of its own file with a Start and a Stop, which a session never writes for one: read
    // back without them, and taken for a session that changed.
    {"session", "file-track-with-a-range.ktp", TFuzzResult::TKind::Accepted, "2 tracks"},
};

const char* KindName(TFuzzResult::TKind k)
{
    return k == TFuzzResult::TKind::Accepted ? "accepted" : k == TFuzzResult::TKind::Refused ? "refused" : "broken";
}

class FuzzReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(FuzzReplay, KeepsItsPromises)
{
    const ReplayCase& c = GetParam();
    const TFuzzTarget* target = FindFuzzTarget(c.Target);
    ASSERT_NE(target, nullptr);
    const TFuzzResult result = target->Entry(Bytes(c.File));
    EXPECT_NE(result.Kind, TFuzzResult::TKind::Broken) << result.Text;
    if (result.Kind == TFuzzResult::TKind::Refused) {
        EXPECT_FALSE(result.Text.empty()) << "a refusal says why";
    }
    if (c.Kind != "crashes") {
        // Seeds are files the program's own writers or outside tools made: each must be read.
        EXPECT_STREQ(KindName(result.Kind), "accepted") << result.Text;
        return;
    }
    const std::string name = c.File.filename().string();
    const auto outcome = std::find_if(CrashOutcomes.begin(), CrashOutcomes.end(),
                                      [&](const CrashOutcome& o) { return c.Target == o.Target && name == o.File; });
    ASSERT_NE(outcome, CrashOutcomes.end()) << "every crash input states what its fix gives";
    EXPECT_STREQ(KindName(result.Kind), KindName(outcome->Kind)) << result.Text;
    EXPECT_NE(result.Text.find(outcome->Text), std::string::npos) << result.Text;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(Inputs()), [](const auto& info) {
    std::string name = info.param.Target + "_" + info.param.Kind + "_" + info.param.File.filename().string();
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

TEST(FuzzReplay, EveryTargetHasSeeds)
{
    for (const TFuzzTarget& t : FuzzTargets()) {
        const fs::path folder = fs::path(ARV_FUZZ_DIR) / "corpus" / t.Name;
        EXPECT_TRUE(fs::is_directory(folder) && !fs::is_empty(folder)) << folder;
    }
}

}   // namespace
