#include "deflate.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#define ZLIB_CONST
#include <zlib.h>

namespace quellmark {

namespace {

// zlib counts in 32-bit numbers: longer texts go in and out in pieces.
constexpr std::size_t kPiece = std::size_t(1) << 30;
// Deflate makes at most about 1032 bytes of one, so a stream claiming more
// is damaged, and is not given the memory it claims.
constexpr std::uint64_t kMostPerStreamByte = 1032;

const Bytef *bytesOf(std::string_view text)
{
    return reinterpret_cast<const Bytef *>(text.data());
}

} // namespace

void appendDeflated(std::string &out, std::string_view bytes, int level)
{
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK)
        throw std::bad_alloc();
    std::array<Bytef, 256 * 1024> buffer;
    std::size_t given = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0 && given < bytes.size()) {
            const std::size_t piece = std::min(bytes.size() - given, kPiece);
            stream.next_in = bytesOf(bytes.substr(given));
            stream.avail_in = uInt(piece);
            given += piece;
        }
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        result = deflate(&stream, given == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
        // With room for its output and input to take, deflate only fails
        // when it was given a stream it did not make.
        if (result == Z_STREAM_ERROR) {
            deflateEnd(&stream);
            throw std::bad_alloc();
        }
        out.append(reinterpret_cast<const char *>(buffer.data()), buffer.size() - stream.avail_out);
    }
    deflateEnd(&stream);
}

std::optional<std::string> inflated(std::string_view stream, std::uint64_t size)
{
    if (size > (stream.size() + 1) * kMostPerStreamByte || size >= std::numeric_limits<std::size_t>::max())
        return std::nullopt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw std::bad_alloc();
    // One byte more than claimed: a stream that fills it gives too many.
    std::string bytes(std::size_t(size) + 1, '\0');
    std::size_t given = 0;
    std::size_t taken = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (z.avail_in == 0 && given < stream.size()) {
            const std::size_t piece = std::min(stream.size() - given, kPiece);
            z.next_in = bytesOf(stream.substr(given));
            z.avail_in = uInt(piece);
            given += piece;
        }
        if (z.avail_out == 0) {
            const std::size_t piece = std::min(bytes.size() - taken, kPiece);
            if (piece == 0)
                break;
            z.next_out = reinterpret_cast<Bytef *>(bytes.data() + taken);
            z.avail_out = uInt(piece);
            taken += piece;
        }
        result = inflate(&z, Z_NO_FLUSH);
    }
    const bool whole =
        result == Z_STREAM_END && z.avail_in == 0 && given == stream.size() && taken - z.avail_out == size;
    inflateEnd(&z);
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (!whole)
        return std::nullopt;
    bytes.pop_back();
    return bytes;
}

} // namespace quellmark
