#include "FuzzInput.h"

#include "audiofiles/zod/ZodHuffmanCodec.h"

#include <vector>

namespace {

std::vector<const TZodHuffman*> Books()
{
    const TZodCodebooks& books = BuildZodCodebooks();
    std::vector<const TZodHuffman*> all{&books.ResolutionCodes, &books.SignCodes};
    for (const auto& family : books.ValueCodes)
        for (const TZodHuffman& book : family)
            all.push_back(&book);
    return all;
}

}   // namespace

// The first byte chooses one of the 22 code books, the rest is read as its codes, the way a
// frame's values are read. Decoding must end at the end of the bytes or at a code the book does
// not have, give only the book's values, and the values written again must give the bits read.
TFuzzResult FuzzZodHuffman(std::span<const uint8_t> aData)
{
    if (aData.empty())
        return FuzzRefused("no code book chosen");
    static const std::vector<const TZodHuffman*> books = Books();
    const size_t index = aData[0] % books.size();
    const TZodHuffman& book = *books[index];
    std::vector<uint8_t> bits(aData.begin() + 1, aData.end());
    TZodBitStream in;
    in.SetBuffer(bits);

    std::vector<int> values;
    size_t used = 0;
    std::optional<int> value;
    while ((value = book.ReadCode(in))) {
        if (*value < book.MinValue() || *value > book.MaxValue())
            return FuzzBroken("value " + std::to_string(*value) + " is not in the book");
        if (values.size() >= bits.size() * 8)
            return FuzzBroken("more codes than bits");
        values.push_back(*value);
        used = in.Position();
    }

    std::vector<uint8_t> again(bits.size());
    TZodBitStream out;
    out.SetBuffer(again);
    for (const int v : values)
        book.WriteCode(out, v);
    if (out.Position() != used)
        return FuzzBroken("the values written again take other bits than were read");
    TZodBitStream read(in);
    read.Reset();
    out.Reset();
    for (size_t bit = 0; bit < used; ++bit)
        if (read.ReadBit() != out.ReadBit())
            return FuzzBroken("the values written again give other bits at bit " + std::to_string(bit));

    const std::string what = "book " + std::to_string(index) + ": " + std::to_string(values.size()) + " values";
    if (!in.Overrun())
        return FuzzRefused(what + ", then a code the book does not have at bit " + std::to_string(used));
    return FuzzAccepted(what);
}
