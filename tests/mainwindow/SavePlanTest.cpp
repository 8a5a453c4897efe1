/*
 * Checks two decisions made when a document is saved. PlanSave turns the facts about document and
 * target, plus the user's choice, into the next step: copy, encode, write tags, ask or refuse.
 * PlanSaveStart settles earlier whether the dialog shows and with which type and format. Both
 * tests are tables in which each row starts from a fresh baseline, changes a few fields through a
 * lambda and names the expected result. Where two obstacles meet in a row, the expected step also
 * fixes which check comes first.
 */
#include "mainwindow/SavePlan.h"

#include "audiofiles/ArvLoadSave.h"
#include "platform/AudioCodecs.h"
#include "platform/WaveFormatTags.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int32_t FormatMP3 = 85;
// One second of sound at 44100 Hz, which keeps the space sums in the rows simple.
constexpr int64_t Frames = 44100;

// An unchanged MP3 that a player reads from its file, with room to spare in the target's folder.
TSaveFacts PlayedMP3()
{
    // Fields not set here keep the defaults of TSaveFacts, and many rows rely on them, for example
    // on the file being unmodified and the target not write-protected.
    TSaveFacts f;
    f.Source = TSaveSource::MP3;
    f.FileType = FileTypeMP3;
    f.FileFormat = FormatMP3;
    f.Bitrate = 128;
    f.NumSamples = Frames;
    f.TargetFolder = "/target";
    // The cast comes before the shift, so the 1 GiB is computed in 64 bits.
    f.FreeBytes = int64_t(1) << 30;
    return f;
}

// All of the document, in its own type and format, under a name chosen in the save dialog.
TSaveChoice WholeInDialog(const TSaveFacts& f)
{
    // Call this again whenever a row replaces its facts. A choice made from the old facts would
    // still name their type and format, and the plan would see a change of format.
    TSaveChoice c;
    c.FileType = f.FileType;
    c.FileFormat = f.FileFormat;
    // Stop is the last frame, so 44099 covers the whole document and Frames - 2 already counts as
    // a part.
    c.Stop = f.NumSamples - 1;
    // A shown dialog counts as having asked about overwriting. Rows that expect the question set
    // this to false.
    c.DialogShown = true;
    return c;
}

// An edited document saved with Save over its own file.
TSaveFacts EditedOverItself()
{
    TSaveFacts f = PlayedMP3();
    // With no player reading the file, the document may be written over its own file, which is
    // refused for a played one.
    f.Source = TSaveSource::None;
    f.EditorMode = true;
    f.Modified = true;
    // Being the same file and existing on disk are separate facts. Rows that need a file still
    // present set both.
    f.SameFile = f.TargetExists = true;
    return f;
}

// A mono 8-bit PCM WAVE that a player reads, whose 8 bits fit into the folder and 16 would not.
TSaveFacts PlayedEightBit()
{
    TSaveFacts f = PlayedMP3();
    f.Source = TSaveSource::Pcm;
    f.FileType = FileTypeRiff;
    f.FileFormat = WaveFormatPcm;
    f.BitsPerSample = 8;
    f.Stereo = false;
    // The room is 54,100 bytes. 44,100 mono frames take 44,100 bytes at 8 bits and 88,200 at 16,
    // so just the first fits.
    f.FreeBytes = Frames + 10000;
    return f;
}

// Sets four fields and leaves the others at their defaults. The codec rows compare formats by
// their bytes, so both sides are built through this function.
TWaveFormat PcmFormat(int aRate, int aBits, int aChannels)
{
    TWaveFormat format;
    format.FormatTag = WaveFormatPcm;
    format.SamplesPerSec = uint32_t(aRate);
    format.BitsPerSample = uint16_t(aBits);
    format.Channels = uint16_t(aChannels);
    return format;
}

using TPlanChange = std::function<void(TSaveFacts&, TSaveChoice&, TWavSaveOptions&)>;

struct TPlanCase {
    const char* Name;
    // The third argument is not passed to PlanSave. It has an effect only if the row points
    // c.Options at it.
    TPlanChange Set;   // changes from an unchanged played MP3
    TSaveStep Step;
    // Left out in most rows, which then expect false. It can also be true for a question or a
    // refusal, when just the tags were to be written.
    bool TagsOnly = false;
};

// The played 8-bit file, kept at 8 bits, with the PCM format the dialog chose.
TPlanChange EightBitKeptAs(const TWaveFormat& aChosen)
{
    // The format is captured by copy, because the temporary given in the table is gone by the time
    // the row runs. The options are kept by address, which holds because the loop's object lives
    // until PlanSave has returned.
    return [aChosen](TSaveFacts& f, TSaveChoice& c, TWavSaveOptions& o) {
        f = PlayedEightBit();
        // Derived from the new facts, so that the PCM format remains the one difference under
        // test.
        c = WholeInDialog(f);
        c.To16Bit = false;
        o.PCMFormat = aChosen;
        c.Options = &o;
    };
}

}   // namespace

TEST(SavePlan, EachDocumentTargetAndChoiceLeadsToItsStep)
{
    using S = TSaveStep;
    // The first row changes nothing and proves that the baseline itself leads to a copy. The
    // single changes after it can therefore be blamed for their steps.
    const TPlanCase cases[] = {
        {"an unchanged file under another name is copied", [](auto&, auto&, auto&) {}, S::CopyWithNewTags},
        {"a changed document is encoded", [](auto& f, auto&, auto&) { f.Modified = true; }, S::Encode},
        {"changed tags alone still copy", [](auto& f, auto&, auto&) { f.TagsModified = true; }, S::CopyWithNewTags},
        {"another format is encoded", [](auto&, auto& c, auto&) { c.FileFormat = WaveFormatPcm; }, S::Encode},
        {"another type is encoded", [](auto&, auto& c, auto&) { c.FileType = FileTypeMP3Extern; }, S::Encode},
        {"a part is encoded", [](auto&, auto& c, auto&) { c.Start = 100; }, S::Encode},
        {"a range short of the end is encoded", [](auto&, auto& c, auto&) { c.Stop = Frames - 2; }, S::Encode},
        {"a document no player reads is encoded", [](auto& f, auto&, auto&) { f.Source = TSaveSource::None; },
         S::Encode},
        {"an editor never copies",
         [](auto& f, auto&, auto&) {
             f.EditorMode = true;
             f.Source = TSaveSource::None;
         },
         S::Encode},
        {"the played file is never written over", [](auto& f, auto&, auto&) { f.SameFile = f.TargetExists = true; },
         S::RefusePlayedFile},
        {"changed tags alone go into the played file itself",
         [](auto& f, auto&, auto&) { f.SameFile = f.TargetExists = f.TagsModified = true; }, S::WriteTags, true},
        {"an .arv file holds tags too",
         [](auto& f, auto& c, auto&) {
             // Facts and choice get the same type, otherwise the row would test a change of type
             // instead.
             f.FileType = c.FileType = FileTypeArv;
             f.SameFile = f.TargetExists = f.TagsModified = true;
         },
         S::WriteTags, true},
        {"a WAVE holds no tags: its own file is refused",
         [](auto& f, auto& c, auto&) {
             // Differs from the row before in the type alone, which turns writing the tags into a
             // refusal.
             f.FileType = c.FileType = FileTypeRiff;
             f.SameFile = f.TargetExists = f.TagsModified = true;
         },
         S::RefusePlayedFile},
        {"changed audio and tags over the played file are refused",
         [](auto& f, auto&, auto&) { f.SameFile = f.TargetExists = f.TagsModified = f.Modified = true; },
         S::RefusePlayedFile},
        {"tags only when the file is still there", [](auto& f, auto&, auto&) { f.SameFile = f.TagsModified = true; },
         S::RefusePlayedFile},
        {"a region of an edited document over its own file is refused",
         [](auto& f, auto& c, auto&) {
             // The region is refused even though the dialog was shown, so an answer given there
             // does not permit it.
             f = EditedOverItself();
             c.Partial = true;
         },
         S::RefuseRegionOverItself},
        {"an edited document over its own file asks first",
         [](auto& f, auto& c, auto&) {
             f = EditedOverItself();
             c.DialogShown = false;
         },
         S::AskOverwrite},
        {"once confirmed it is encoded",
         [](auto& f, auto& c, auto&) {
             f = EditedOverItself();
             c.DialogShown = false;
             c.OverwriteConfirmed = true;
         },
         S::Encode},
        {"the settings may skip the question",
         [](auto& f, auto& c, auto&) {
             // QueryOverwrite is a fact from the settings, not an answer to the question. The step
             // is the same as after a confirmation.
             f = EditedOverItself();
             c.DialogShown = false;
             f.QueryOverwrite = false;
         },
         S::Encode},
        {"the dialog has asked already", [](auto& f, auto&, auto&) { f = EditedOverItself(); }, S::Encode},
        {"the question about tags speaks of the song information",
         [](auto& f, auto& c, auto&) {
             // With the audio unchanged the plan concerns the tags alone, and TagsOnly is already
             // set on the question.
             f = EditedOverItself();
             f.Modified = false;
             f.TagsModified = true;
             c.DialogShown = false;
         },
         S::AskOverwrite, true},
        {"an edited region written over its own tags alone",
         [](auto& f, auto& c, auto&) {
             // Compare the refused region above: there the audio was modified, here it is not, so
             // writing the tags cannot cut the file down to the region.
             f = EditedOverItself();
             f.Modified = false;
             f.TagsModified = c.Partial = true;
         },
         S::WriteTags, true},
        {"a file that does not exist needs no question",
         [](auto& f, auto& c, auto&) {
             // SameFile stays true, so the missing file alone removes the question.
             f = EditedOverItself();
             f.TargetExists = c.DialogShown = false;
         },
         S::Encode},
        {"a write-protected target is refused", [](auto& f, auto&, auto&) { f.TargetReadOnly = true; },
         S::RefuseWriteProtected},
        {"write protection refuses tags too",
         [](auto& f, auto&, auto&) { f.SameFile = f.TargetExists = f.TagsModified = f.TargetReadOnly = true; },
         S::RefuseWriteProtected, true},
        {"the overwrite question comes before the write protection",
         [](auto& f, auto& c, auto&) {
             // Both obstacles are present, and the question wins. The protection is reported by a
             // later call, once the overwriting is confirmed.
             f = EditedOverItself();
             f.TargetReadOnly = true;
             c.DialogShown = false;
         },
         S::AskOverwrite},
        {"a full folder is refused", [](auto& f, auto&, auto&) { f.FreeBytes = 1000; }, S::RefuseNoSpace},
        {"a folder whose space cannot be read counts as full", [](auto& f, auto&, auto&) { f.FreeBytes.reset(); },
         S::RefuseNoSpace},
        // A second of MP3: 16,000 bytes at 128 kbit/s, 40,000 at the highest rate.
        {"the space is reckoned at the saver's rate",
         [](auto& f, auto& c, auto&) {
             // 30,000 bytes lie between the two sizes, so the rate used for the sum decides the
             // outcome. At 128 kbit/s the 16,000 bytes fit.
             f.FreeBytes = 30000;
             c.Kbps = 128;
         },
         S::CopyWithNewTags},
        {"an unknown rate is reckoned at the codec's highest",
         [](auto& f, auto& c, auto&) {
             f.FreeBytes = 30000;
             // Zero stands for an unknown rate. The estimate is then 40,000 bytes, more than the
             // 30,000 free.
             c.Kbps = 0;
         },
         S::RefuseNoSpace},
        {"a target without a folder is not checked",
         [](auto& f, auto&, auto&) {
             // An unreadable amount of space would count as full, as in a row above, but without a
             // folder the check is skipped.
             f.TargetFolder.clear();
             f.FreeBytes.reset();
         },
         S::CopyWithNewTags},
        {"tags need no free space",
         [](auto& f, auto&, auto&) {
             // Tags go into the existing file, so even zero free bytes do not stop them.
             f.SameFile = f.TargetExists = f.TagsModified = true;
             f.FreeBytes = 0;
         },
         S::WriteTags, true},
        {"fewer than 16 bits are asked about",
         [](auto& f, auto& c, auto&) {
             // To16Bit is left as it was made, meaning not yet answered. The rows after this one
             // set it to false or true.
             f = PlayedEightBit();
             c = WholeInDialog(f);
         },
         S::AskTo16Bit},
        {"kept at 8 bits the file is copied",
         [](auto& f, auto& c, auto&) {
             f = PlayedEightBit();
             c = WholeInDialog(f);
             c.To16Bit = false;
         },
         S::CopyWithNewTags},
        {"16 bits need twice the space",
         [](auto& f, auto& c, auto&) {
             // 88,200 bytes are needed and 54,100 are free, so the answer to the question changes
             // the space check.
             f = PlayedEightBit();
             c = WholeInDialog(f);
             c.To16Bit = true;
         },
         S::RefuseNoSpace},
        {"made 16 bits the file is encoded",
         [](auto& f, auto& c, auto&) {
             f = PlayedEightBit();
             // Clearing the folder turns the space check off. With it on, this row would end in
             // the refusal of the row before.
             f.FreeBytes.reset();
             f.TargetFolder.clear();
             c = WholeInDialog(f);
             c.To16Bit = true;
         },
         S::Encode},
        {"the bits are asked about before the write protection",
         [](auto& f, auto& c, auto&) {
             // The user's answer is needed first, so the protection does not show in this step.
             f = PlayedEightBit();
             f.TargetReadOnly = true;
             c = WholeInDialog(f);
         },
         S::AskTo16Bit},
        {"the played file is refused before the bits are asked about",
         [](auto& f, auto& c, auto&) {
             f = PlayedEightBit();
             // A played file cannot be the target at any bit depth, so asking about the bits would
             // be pointless.
             f.SameFile = f.TargetExists = true;
             c = WholeInDialog(f);
         },
         S::RefusePlayedFile},
        {"the dialog's MP3 rate of the file copies",
         [](auto&, auto& c, auto& o) {
             // Equal to the 128 in the baseline facts, so choosing options in the dialog does not
             // by itself force an encode.
             o.Bitrate = 128;
             c.Options = &o;
         },
         S::CopyWithNewTags},
        {"another MP3 rate encodes",
         [](auto&, auto& c, auto& o) {
             o.Bitrate = 192;
             c.Options = &o;
         },
         S::Encode},
        {"variable rate for a constant one encodes",
         [](auto&, auto& c, auto& o) {
             // The number matches the file's rate, so it is the VBR flag alone that forces the
             // encode.
             o.Bitrate = 128;
             o.VBR = true;
             c.Options = &o;
         },
         S::Encode},
        {"the PCM format of the file copies", EightBitKeptAs(PcmFormat(44100, 8, 1)), S::CopyWithNewTags},
        {"another PCM rate encodes", EightBitKeptAs(PcmFormat(22050, 8, 1)), S::Encode},
        {"stereo PCM for a mono file encodes", EightBitKeptAs(PcmFormat(44100, 8, 2)), S::Encode},
        {"16-bit PCM for an 8-bit file encodes", EightBitKeptAs(PcmFormat(44100, 16, 1)), S::Encode},
        {"the codec format of the file copies",
         [](auto& f, auto& c, auto& o) {
             o.ACMFormat = PcmFormat(8000, 4, 1);
             // PcmFormat sets the PCM tag, which has to be replaced before the bytes are taken
             // below.
             o.ACMFormat.FormatTag = WaveFormatImaAdpcm;
             f.Source = TSaveSource::Codec;
             f.SourceCodecFormat = o.ACMFormat.Bytes();
             c.Options = &o;
         },
         S::CopyWithNewTags},
        {"another codec format encodes",
         [](auto& f, auto& c, auto& o) {
             o.ACMFormat = PcmFormat(8000, 4, 1);
             o.ACMFormat.FormatTag = WaveFormatImaAdpcm;
             f.Source = TSaveSource::Codec;
             // Differs from the chosen format in tag and bits, though rate and channels are the
             // same.
             f.SourceCodecFormat = PcmFormat(8000, 8, 1).Bytes();
             c.Options = &o;
         },
         S::Encode},
        {"an unreadable codec format encodes",
         [](auto& f, auto& c, auto& o) {
             // SourceCodecFormat stays unset, and so does the ACMFormat in the options. Two unset
             // formats must not pass as a match.
             f.Source = TSaveSource::Codec;
             c.Options = &o;
         },
         S::Encode},
        {"a reader of another kind copies whatever the options",
         [](auto& f, auto& c, auto& o) {
             // 320 against the file's 128 would encode for an MP3 reader. For this source the
             // options are not compared.
             f.Source = TSaveSource::Other;
             o.Bitrate = 320;
             c.Options = &o;
         },
         S::CopyWithNewTags},
    };
    // Facts, choice and options are built anew for each row, so no row depends on another or on
    // their order.
    for (const TPlanCase& row : cases) {
        TSaveFacts facts = PlayedMP3();
        TSaveChoice choice = WholeInDialog(facts);
        TWavSaveOptions options;
        row.Set(facts, choice, options);
        const TSavePlan plan = PlanSave(facts, choice);
        EXPECT_EQ(plan.Step, row.Step) << row.Name;
        EXPECT_EQ(plan.TagsOnly, row.TagsOnly) << row.Name;
    }
}

// Covers the step before PlanSave, taken when the command is given and no choice has been made
// yet.
TEST(SavePlan, TheStartDecidesOnTheDialogAndWhatItStartsOn)
{
    // An existing PCM WAVE is the baseline because Save can write it straight away. Any dialog in
    // a row below thus comes from that row's change.
    const auto existing = [] {
        TSaveStartFacts f;
        f.FileExists = true;
        f.Extension = ".WAV";
        f.FileType = FileTypeRiff;
        f.FileFormat = WaveFormatPcm;
        return f;
    };
    struct TStartCase {
        const char* Name;
        std::function<void(TSaveStartFacts&)> Set;
        // The braces in the rows read in this order: show the dialog, ask about keeping the codec,
        // type, format.
        TSaveStart Start;
    };
    const TStartCase cases[] = {
        {"Save writes an existing file without the dialog", [](auto&) {}, {false, false, FileTypeRiff, WaveFormatPcm}},
        {"Save as shows the dialog", [](auto& f) { f.SaveAs = true; }, {true, false, FileTypeRiff, WaveFormatPcm}},
        {"a stream has no file to write", [](auto& f) { f.Stream = true; }, {true, false, FileTypeRiff, WaveFormatPcm}},
        {"a file gone from the disk",
         [](auto& f) { f.FileExists = false; },
         {true, false, FileTypeRiff, WaveFormatPcm}},
        {"a new document's name", [](auto& f) { f.NewFileName = true; }, {true, false, FileTypeRiff, WaveFormatPcm}},
        {"float WAVE keeps its format",
         [](auto& f) { f.FileFormat = WaveFormatIeeeFloat; },
         {false, false, FileTypeRiff, WaveFormatIeeeFloat}},
        {"extensible WAVE keeps its format",
         [](auto& f) { f.FileFormat = WaveFormatExtensible; },
         {false, false, FileTypeRiff, WaveFormatExtensible}},
        {"a compressed WAVE asks about its codec",
         [](auto& f) { f.FileFormat = WaveFormatImaAdpcm; },
         {true, true, FileTypeRiff, WaveFormatImaAdpcm}},
        {"the sound of a video becomes PCM WAVE",
         [](auto& f) {
             // The source is compressed here too, but its type is not WAVE, so there is no codec
             // question and the format is replaced by PCM.
             f.Extension = ".AVI";
             f.FileType = 0;
             f.FileFormat = WaveFormatImaAdpcm;
         },
         {true, false, FileTypeRiff, WaveFormatPcm}},
        {"MP3 goes to the external encoder when it is the default",
         [](auto& f) {
             f.Extension = ".MP3";
             f.FileType = FileTypeMP3;
             f.FileFormat = FormatMP3;
             // The type moves to the external encoder while the format tag stays the same.
             f.MP3ExternDefault = true;
         },
         {false, false, FileTypeMP3Extern, FormatMP3}},
        {"with the dialog the MP3 choice is its own",
         [](auto& f) {
             f.Extension = ".MP3";
             f.FileType = FileTypeMP3;
             f.FileFormat = FormatMP3;
             // The default for the external encoder applies just where no dialog shows. Here
             // SaveAs opens one, so the type is left for the user to change.
             f.MP3ExternDefault = f.SaveAs = true;
         },
         {true, false, FileTypeMP3, FormatMP3}},
        {"MP3 stays with the library otherwise",
         [](auto& f) {
             f.Extension = ".MP3";
             f.FileType = FileTypeMP3;
             f.FileFormat = FormatMP3;
         },
         {false, false, FileTypeMP3, FormatMP3}},
    };
    for (const TStartCase& row : cases) {
        TSaveStartFacts facts = existing();
        row.Set(facts);
        const TSaveStart start = PlanSaveStart(facts);
        // The fields are compared one by one, so a failure tells which part of the decision
        // differs.
        EXPECT_EQ(start.SaveAs, row.Start.SaveAs) << row.Name;
        EXPECT_EQ(start.AskKeepCodec, row.Start.AskKeepCodec) << row.Name;
        EXPECT_EQ(start.FileType, row.Start.FileType) << row.Name;
        EXPECT_EQ(start.FileFormat, row.Start.FileFormat) << row.Name;
    }
}
