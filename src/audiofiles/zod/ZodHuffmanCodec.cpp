/*
 * Parses the built-in code-book texts into one shared set of books and throws when a text is
 * defective.
 */
#include "audiofiles/zod/ZodHuffmanCodec.h"

#include "audiofiles/zod/ZodHuffmanTable00.h"
#include "audiofiles/zod/ZodHuffmanTable01.h"
#include "audiofiles/zod/ZodHuffmanTable02.h"
#include "audiofiles/zod/ZodHuffmanTable03.h"

#include <stdexcept>

// Resolution 1 is the cheapest at one bit, while a silent band, resolution 0, takes five.
const std::string_view ZodResolutionCodesText = "1 0  2 10  3 110  4 11100  5 11101  6 11110  0 11111";
const std::string_view ZodSignCodesText = "0 0  1 10  -1 11";

namespace {

TZodHuffman Checked(std::string_view aText)
{
    TZodHuffman book(aText);
    if (const auto& defect = book.Defect())
        throw std::logic_error(defect->Caption + "\n" + defect->Text);
    return book;
}

TZodCodebooks Build()
{
    const std::array<const std::array<std::string_view, 5>*, ZodFamilies> families{
        &ZodHuffmanTable00, &ZodHuffmanTable01, &ZodHuffmanTable02, &ZodHuffmanTable03};
    TZodCodebooks books{Checked(ZodResolutionCodesText), Checked(ZodSignCodesText), {}};
    // Text r of a family serves resolution r + 2.
    for (size_t f = 0; f < families.size(); ++f)
        for (size_t r = 0; r < families[f]->size(); ++r)
            books.ValueCodes[f][r] = Checked((*families[f])[r]);
    return books;
}

}   // namespace

const TZodCodebooks& BuildZodCodebooks()
{
    // A local static is built once even when threads race for it; if Build throws, the next call
    // tries again.
    static const TZodCodebooks books = Build();
    return books;
}
