#include "audiofiles/zod/ZodEncoder.h"

TZodEncoder::TZodEncoder() { SetBandCount(30); }

bool TZodEncoder::CodeStep(TZodBitStream& aStream)
{
    AnalyseStep();
    if (!fullRate)
        Allocate(bitRate, vbr);
    // Band 0 is always coded; silent bands above the last sounding one are left out.
    int count = 1;
    for (int b = 1; b < TZodSubBand::Bands; ++b)
        if (Band(b).Resolution() > 0)
            count = b + 1;
    aStream.WriteBits(uint32_t(count - 1), CountBits);
    for (int b = 0; b < count; ++b)
        Band(b).WriteBand(aStream);
    return !aStream.Overrun();
}
