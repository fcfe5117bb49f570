#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellmark {

// SHA-256, fed in pieces of any size: a name for a text that no other text
// gets by chance or by design.
class Sha256
{
public:
    Sha256();

    void add(std::string_view bytes);
    // The digest of everything added, in 64 lowercase hexadecimal digits.
    // Ends the hash: nothing may be added after it.
    std::string hexDigest();

private:
    void compress(const unsigned char *block);

    std::array<std::uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_totalSize = 0;
};

} // namespace quellmark
