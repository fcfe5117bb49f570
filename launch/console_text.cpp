#include "console_text.h"

#include <optional>

#include "charmap.h"

namespace quellmark {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes a character that starts with `lead` takes; 0 for a byte that
// starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The text, when the bytes are well-formed UTF-8 with a character beyond
// ASCII: no overlong form, no surrogate, nothing past U+10FFFF.
std::optional<std::u16string> asUtf8(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    bool beyondAscii = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = sequenceLength(lead);
        if (length == 0 || i + length > bytes.size())
            return std::nullopt;
        if (length == 1) {
            text += charForByte(lead);
            ++i;
            continue;
        }
        char32_t code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            if (!isContinuation(byte))
                return std::nullopt;
            code = (code << 6) | (byte & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return std::nullopt;
        if (code >= 0x10000) {
            text += char16_t(0xD800 + ((code - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            text += char16_t(code);
        }
        beyondAscii = true;
        i += length;
    }
    if (!beyondAscii)
        return std::nullopt;
    return text;
}

} // namespace

std::u16string decodeConsoleLine(std::string_view bytes)
{
    if (std::optional<std::u16string> text = asUtf8(bytes))
        return std::move(*text);
    return decodeCodePageLine(bytes);
}

std::size_t characterSafeCut(std::string_view bytes, std::size_t at)
{
    for (std::size_t back = 1; back <= 3 && back < at; ++back) {
        const std::size_t start = at - back;
        const auto lead = static_cast<unsigned char>(bytes[start]);
        if (isContinuation(lead))
            continue;
        const std::size_t length = sequenceLength(lead);
        if (length <= back)
            return at;
        for (std::size_t k = start + 1; k <= at; ++k) {
            if (!isContinuation(static_cast<unsigned char>(bytes[k])))
                return at;
        }
        return start;
    }
    return at;
}

} // namespace quellmark
