// The local CD database with as many discs as a long-used one holds: lookups, a rewrite and a
// large erasure all finish, and change only what they name.
#include "cdtools/CDROMDatabase.h"

#include "cdtools/CddbHttpInfo.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Discs = 20000;

uint32_t DiscId(uint32_t aIndex) { return 0x10000000u + aIndex * 7919u; }

// A database file of that many discs, the wizard's own section first; every fifth disc's
// section is spelled in lower case, as hand-edited files have it.
std::string ManyDiscs()
{
    std::string text = "[Config]\r\nDrive=0\r\n\r\n";
    for (uint32_t i = 0; i < Discs; ++i) {
        std::string name = CddbDiscIdText(DiscId(i));
        if (i % 5 == 0)
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        text += "[" + name + "]\r\nDISCID=" + name + "\r\nDTITLE=Artist " + std::to_string(i) +
                " / Album\r\nTTITLE0=Song " + std::to_string(i) + "\r\nEXTD=\r\nGENRE=rock\r\n\r\n";
    }
    return text;
}

TEST(CDROMDatabase, ManyDiscsAreLookedUpRewrittenAndErased)
{
    const TTempDir dir;
    const std::string file = dir.File("cddb.ini");
    WriteFileBytes(file, ManyDiscs());
    TCDROMDatabase database(file);

    for (const uint32_t i : {0u, 1u, 9999u, Discs - 1}) {
        const std::optional<TCDROMDBEntry> entry = database.Entry(DiscId(i));
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->DTitle, "Artist " + std::to_string(i) + " / Album");
        EXPECT_EQ(entry->TrackTitles[0], "Song " + std::to_string(i));
    }
    EXPECT_FALSE(database.Entry(0x0FFFFFFF));

    // A rewrite of one disc (the lower-case section of disc 0 gives way to the usual spelling).
    TCDROMDBEntry changed = *database.Entry(DiscId(0));
    changed.DTitle = "Other / Album";
    ASSERT_TRUE(database.WriteEntry(DiscId(0), changed));
    EXPECT_EQ(database.Entry(DiscId(0))->DTitle, "Other / Album");
    EXPECT_EQ(database.Entries().size(), size_t(Discs));

    // Erasing all but every thousandth disc.
    std::vector<uint32_t> erased;
    for (uint32_t i = 0; i < Discs; ++i)
        if (i % 1000 != 0)
            erased.push_back(DiscId(i));
    ASSERT_TRUE(database.EraseEntries(erased));
    const std::vector<TCDROMDBSection> left = database.Entries();
    ASSERT_EQ(left.size(), size_t(Discs / 1000));
    // The rewritten disc went to the end of the file.
    for (size_t k = 0; k + 1 < left.size(); ++k)
        EXPECT_EQ(left[k].Id, DiscId(uint32_t(k + 1) * 1000));
    EXPECT_EQ(left.back().Id, DiscId(0));
    EXPECT_FALSE(database.Entry(DiscId(1)));
    EXPECT_EQ(database.Entry(DiscId(2000))->TrackTitles[0], "Song 2000");
    EXPECT_EQ(database.Ini().ReadString("Config", "Drive", ""), "0");
}

}   // namespace
