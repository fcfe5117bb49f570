#include "console_text.h"

#include <algorithm>
#include <optional>

#include "charmap.h"
#include "utf8.h"

namespace quellmark {

std::u16string decodeConsoleLine(std::string_view bytes)
{
    const bool beyondAscii = std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::optional<std::u16string> text = beyondAscii ? decodeUtf8(bytes, Utf8Surrogates::Refused) : std::nullopt;
    if (!text)
        return decodeCodePageLine(bytes);
    // Control characters show as the code page's reading shows them.
    for (char16_t &c : *text) {
        if (c < 0x80)
            c = charForByte(static_cast<unsigned char>(c));
    }
    return std::move(*text);
}

std::size_t characterSafeCut(std::string_view bytes, std::size_t at)
{
    for (std::size_t back = 1; back <= 3 && back < at; ++back) {
        const std::size_t start = at - back;
        const auto lead = static_cast<unsigned char>(bytes[start]);
        if (isUtf8Continuation(lead))
            continue;
        const std::size_t length = utf8SequenceLength(lead);
        if (length <= back)
            return at;
        for (std::size_t k = start + 1; k <= at; ++k) {
            if (!isUtf8Continuation(static_cast<unsigned char>(bytes[k])))
                return at;
        }
        return start;
    }
    return at;
}

} // namespace quellmark
