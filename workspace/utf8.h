#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quellmark {

// The bytes that a UTF-8 character starting with `lead` takes; 0 for a byte
// that starts none (a continuation byte, or one no form uses).
std::size_t utf8SequenceLength(unsigned char lead);

inline bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Whether the codes of surrogates count as characters: a lone surrogate in
// UTF-16 text is written with its own code, as by the recovery copies.
enum class Utf8Surrogates { Refused, Kept };

// UTF-16 as UTF-8: a pair of surrogates is one character, and a lone one
// keeps its own code, so that nothing an editor holds is lost.
std::string encodeUtf8(std::u16string_view text);

// UTF-8 as UTF-16; none for bytes that are not well-formed: an overlong
// form, a code past U+10FFFF, a sequence cut short.
std::optional<std::u16string> decodeUtf8(std::string_view bytes, Utf8Surrogates surrogates);

} // namespace quellmark
