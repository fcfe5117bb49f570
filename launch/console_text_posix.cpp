#include "console_text.h"

#include "charmap.h"

namespace quellmark {

std::u16string decodeCodePageLine(std::string_view bytes)
{
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = charForByte(static_cast<unsigned char>(bytes[i]));
    return text;
}

} // namespace quellmark
