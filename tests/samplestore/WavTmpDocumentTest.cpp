/*
 * Follows a document through InitWav, ResetWav and FreeWav, with and without a tag keeper.
 * TTestTags counts the tags it makes, and each tag counts how often it is cleared, so the tests
 * can tell objects that were reused from new ones.
 */
#include "samplestore/WavTmpDocument.h"

#include <gtest/gtest.h>

class TMP3ID3v1 {
public:
    bool Enabled = true;
    int Clears = 0;
};
class TMP3ID3v2 : public TMP3ID3v1 {};

namespace {

class TTestTags : public TWavTagKeeper {
public:
    std::shared_ptr<TMP3ID3v1> NewID3v1() override
    {
        ++made;
        return std::make_shared<TMP3ID3v1>();
    }
    std::shared_ptr<TMP3ID3v2> NewID3v2() override
    {
        ++made;
        return std::make_shared<TMP3ID3v2>();
    }
    void ResetTags(TMP3ID3v1* aID3v1, TMP3ID3v2* aID3v2) override
    {
        // Both pointers are dereferenced, so neither may be null. The cast gives the list a single
        // element type.
        for (TMP3ID3v1* tag : {aID3v1, static_cast<TMP3ID3v1*>(aID3v2)}) {
            ++tag->Clears;
            tag->Enabled = false;
        }
    }
    int made = 0;
};

TEST(WavTmpDocument, InitResetAndFree)
{
    // Format 1 has neither float samples nor tags, 2 has tags only, and 3 has both.
    const struct {
        int32_t FileFormat;
        bool Float, HasTags;
    } cases[] = {{1, false, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        TTestTags tags;
        TWav wav;
        wav.Modified = wav.TagsModified = true;
        InitWav(&tags, wav, "/music/a.mp3", 48000, 24, true, 1, c.FileFormat, true);
        EXPECT_EQ(wav.Float, c.Float);
        EXPECT_EQ(wav.HasTags, c.HasTags);
        EXPECT_EQ(wav.Frequency, 48000);
        EXPECT_EQ(wav.BitsPerSample, 24);
        EXPECT_TRUE(wav.Stereo);
        EXPECT_EQ(wav.FileName, "/music/a.mp3");
        EXPECT_FALSE(wav.NeedsSaving());
        ASSERT_TRUE(wav.Store && wav.ID3v1 && wav.ID3v2);
        EXPECT_EQ(wav.ID3v1->Clears, 1);
        EXPECT_FALSE(wav.ID3v2->Enabled);
        EXPECT_EQ(tags.made, 2);

        // Without Clear only what is missing is made.
        TWavTmp* store = wav.Store.get();
        wav.NumSamples = 99;
        wav.ID3v2.reset();
        // The store and ID3v1 survive and only ID3v2 is made anew, which takes made from 2 to 3.
        // NumSamples still returns to 0.
        InitWav(&tags, wav, "", 44100, 16, false, 1, 1, false);
        EXPECT_EQ(wav.Store.get(), store);
        EXPECT_EQ(tags.made, 3);
        EXPECT_EQ(wav.NumSamples, 0);

        wav.Store->Open("", nullptr, false);
        wav.Store->PutFrame(3, {1, 1});
        wav.Position = 5;
        wav.TagsModified = true;
        ResetWav(wav);
        EXPECT_EQ(wav.Position, 0);
        EXPECT_FALSE(wav.TagsModified);
        EXPECT_EQ(wav.Store->GetFrame(3).Left, 0.0f);
        // One clearing came from each InitWav and the third from ResetWav.
        EXPECT_EQ(wav.ID3v1->Clears, 3);

        FreeWav(wav);
        EXPECT_FALSE(wav.Store || wav.ID3v1 || wav.ID3v2);
    }
}

TEST(WavTmpDocument, WithoutTagKeeper)
{
    TWav wav;
    InitWav(nullptr, wav, "", 44100, 16, true, 1, 1, true);
    EXPECT_TRUE(wav.Store);
    EXPECT_FALSE(wav.ID3v1);
    // The document has a store but a null ID3v1 here, and the reset has to cope with that.
    ResetWav(wav);
}

}   // namespace
