#include "FuzzInput.h"

#include "audiofiles/MP3StreamDecoder.h"

#include <algorithm>

namespace {

struct TDecoded {
    std::vector<int16_t> Values;
    int32_t Frequency = 0;
    bool Stereo = false;
    std::string Damage;
};

// Feeds the bytes in pieces of Piece bytes (all at once for 0), as a stream's arrivals do, and ends
// the stream.
TDecoded Decode(std::span<const uint8_t> aData, size_t aPiece, std::string& aWhy)
{
    TDecoded d;
    TMP3StreamDecoder decoder;
    if (!decoder.Open(aWhy))
        return d;
    const size_t piece = aPiece == 0 ? std::max<size_t>(aData.size(), 1) : aPiece;
    for (size_t at = 0; at < aData.size(); at += piece) {
        decoder.Feed(aData.subspan(at, std::min(piece, aData.size() - at)));
        const std::vector<int16_t> values = decoder.TakeValues();
        d.Values.insert(d.Values.end(), values.begin(), values.end());
    }
    decoder.Finish();
    const std::vector<int16_t> last = decoder.TakeValues();
    d.Values.insert(d.Values.end(), last.begin(), last.end());
    d.Frequency = decoder.Frequency();
    d.Stereo = decoder.Stereo();
    d.Damage = decoder.Damage();
    return d;
}

}   // namespace

// Feeds the input to the stream decoder as the bytes of an HTTP stream: whole, and in pieces
// whose size the first byte picks. Where the pieces end must not change what is decoded nor the
// damage named, and the values come in whole frames of a rate a frame header can name.
TFuzzResult FuzzHttpStream(std::span<const uint8_t> aData)
{
    std::string why;
    const TDecoded whole = Decode(aData, 0, why);
    if (!why.empty())
        return FuzzRefused(why);
    const size_t piece = aData.empty() ? 1 : aData[0] % 61 + 1;
    const TDecoded pieces = Decode(aData, piece, why);
    if (pieces.Values != whole.Values || pieces.Frequency != whole.Frequency || pieces.Stereo != whole.Stereo)
        return FuzzBroken("pieces of " + std::to_string(piece) + " bytes decode otherwise than the whole");
    if (pieces.Damage != whole.Damage)
        return FuzzBroken("pieces of " + std::to_string(piece) + " bytes name the damage \"" + pieces.Damage +
                          "\", the whole \"" + whole.Damage + "\"");
    if (whole.Values.size() % (whole.Stereo ? 2 : 1) != 0)
        return FuzzBroken("the values end inside a frame");
    static constexpr int32_t Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    if (whole.Frequency != 0 && std::find(std::begin(Rates), std::end(Rates), whole.Frequency) == std::end(Rates))
        return FuzzBroken("a rate of " + std::to_string(whole.Frequency) + " Hz");
    if (!whole.Values.empty() && whole.Frequency == 0)
        return FuzzBroken("values without a rate");
    return FuzzAccepted(std::to_string(whole.Values.size()) + " values at " + std::to_string(whole.Frequency) + " Hz");
}
