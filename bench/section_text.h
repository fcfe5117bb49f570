#pragma once

#include <cstddef>
#include <string>

namespace quellmark::bench {

// A section file of about `size` bytes as a mission author writes it: mostly
// ASCII words and numbers, now and then a tab or a Windows-1252 letter or
// sign, in lines of about `lineLength` bytes, each followed by CR LF.
std::string generatedSection(std::size_t size, std::size_t lineLength, unsigned seed = 1);

} // namespace quellmark::bench
