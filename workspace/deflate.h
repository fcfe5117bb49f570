#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quellmark {

// zlib's deflate, a whole text at a time, in zlib's format: the compressed
// stream ends with the Adler-32 of the bytes, so that a damaged stream does
// not pass for a good one. `level` is zlib's, 1 (fastest) to 9 (smallest).
void appendDeflated(std::string &out, std::string_view bytes, int level);

// The bytes of `stream`, when it is one whole stream that gives exactly
// `size` bytes and checks; none when it is cut, damaged or followed by
// anything.
std::optional<std::string> inflated(std::string_view stream, std::uint64_t size);

} // namespace quellmark
