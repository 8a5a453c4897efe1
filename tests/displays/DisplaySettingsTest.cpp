// The analysis displays' settings as they stand in the settings file: what a file without them
// reads, what a file written by the windows before reads, and what is written reads back.
#include "displays/ArvFFTDisplay3DEngine.h"
#include "displays/ArvFFTdisplayEngine.h"
#include "displays/ArvLissajousEngine.h"
#include "displays/ArvMemoryDisplayEngine.h"
#include "displays/ArvOscilloscopeEngine.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One display's settings: what an empty file gives, a file in the stored format and what it
// gives, and a value of every field away from its default that a write keeps.
template <class TSettings>
struct TDisplaySettingsCase {
    TSettings (*Read)(const TCustomIniReader&);
    void (*Write)(TCustomIniFile&, const TSettings&);
    TSettings Defaults;
    std::string Stored;
    TSettings FromStored;
    TSettings Changed;
};

template <class TSettings>
void ExpectStoredAndReadBack(const TDisplaySettingsCase<TSettings>& aCase)
{
    const TTempDir dir;
    const std::string file = dir.File("aurivestra.ini");
    EXPECT_TRUE(aCase.Read(TIniFile(file)) == aCase.Defaults) << "a file without the section";
    WriteFileBytes(file, aCase.Stored);
    EXPECT_TRUE(aCase.Read(TIniFile(file)) == aCase.FromStored) << aCase.Stored;
    {
        TCacheIniFile ini(file);
        aCase.Write(ini, aCase.Changed);
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_TRUE(aCase.Read(TIniFile(file)) == aCase.Changed) << ReadFileBytes(file);
}

TEST(DisplaySettings, SpectrumReadsItsStoredKeysClampedAndWhatIsWritten)
{
    // A size that is no power of two and a speed above 50 are taken into their ranges.
    ExpectStoredAndReadBack<TFFTDisplaySettings>(
        {ReadFFTDisplaySettings, WriteFFTDisplaySettings, TFFTDisplaySettings{},
         "[FFTDisplay]\nSize=3000\nSpeed=99\nRange=4\nLED=1\nCorrection=0\nLog=0\nMinMax=1\nBlack=0\nStereo=0\n",
         TFFTDisplaySettings{2048, 50, 4, true, false, false, true, false, false},
         TFFTDisplaySettings{1024, 12, 6, true, false, false, true, false, false}});
}

TEST(DisplaySettings, ThreeDimensionalSpectrumReadsItsStoredKeysClampedAndWhatIsWritten)
{
    // The size down to a power of two, the rows down to a multiple of 50.
    ExpectStoredAndReadBack<TFFT3DSettings>(
        {Read3DSettings, Write3DSettings, TFFT3DSettings{},
         "[FFTlDisplay3D]\nSize=1000\nNumGraph=120\nFrequencyLog=1\nAmplitudeLog=1\nFrequencyLow=100\n"
         "FrequencyHigh=8000\nGain=30\nInterval=80\n",
         TFFT3DSettings{512, 100, true, true, 100, 8000, 30, 80},
         TFFT3DSettings{512, 150, true, false, 50, 12000, 10, 100}});
}

TEST(DisplaySettings, OscilloscopeReadsItsStoredKeysAndWhatIsWritten)
{
    ExpectStoredAndReadBack<TOscilloscopeSettings>(
        {ReadOscilloscopeSettings, WriteOscilloscopeSettings, TOscilloscopeSettings{6, 10, 1, true},
         "[OscilloscopeDisplay]\nTime=3\nGain=20\nTrigger=0\nBlack=0\n", TOscilloscopeSettings{3, 20, 0, false},
         TOscilloscopeSettings{9, 4, 2, false}});
}

TEST(DisplaySettings, MemoryDisplayReadsItsStoredKeysClampedAndWhatIsWritten)
{
    ExpectStoredAndReadBack<TMemoryDisplaySettings>(
        {ReadMemoryDisplaySettings, WriteMemoryDisplaySettings, TMemoryDisplaySettings{1, true},
         "[MemoryDisplay]\nInterval=500\nText=0\n", TMemoryDisplaySettings{120, false},
         TMemoryDisplaySettings{30, false}});
}

TEST(DisplaySettings, XYDisplayReadsItsStoredColoursAndWhatIsWritten)
{
    // Its one value back to the default over a file that holds the other: a write that left the
    // file alone would read white.
    ExpectStoredAndReadBack<TLissajousSettings>({ReadLissajousSettings, WriteLissajousSettings,
                                                 TLissajousSettings{true}, "[LissajousDisplay]\nBlack=0\n",
                                                 TLissajousSettings{false}, TLissajousSettings{true}});
}

}   // namespace
