#include "section_text.h"

#include <random>

#include "section_format.h"

namespace quellmark::bench {

std::string generatedSection(std::size_t size, std::size_t lineLength, unsigned seed)
{
    static const char kRare[] = "\t\xe9\xe4\xf6\xfc\xdf\x80\x96";
    std::minstd_rand random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> printable(0x20, 0x7e);
    std::uniform_int_distribution<std::size_t> rare(0, sizeof kRare - 2);
    std::uniform_int_distribution<std::size_t> length(lineLength * 3 / 4, lineLength * 5 / 4);
    std::string bytes;
    bytes.reserve(size + lineLength * 2);
    while (bytes.size() < size) {
        const std::size_t end = bytes.size() + length(random);
        while (bytes.size() < end)
            bytes.push_back(percent(random) == 0 ? kRare[rare(random)] : char(printable(random)));
        bytes.append(kLineEnd);
    }
    return bytes;
}

} // namespace quellmark::bench
