#include "console_text.h"

#include "charmap.h"
#include "win32_api.h"

namespace quellmark {

std::u16string decodeCodePageLine(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // A byte gives one character at most, also in the double-byte code
    // pages, where a byte that starts no valid pair becomes the default one.
    std::u16string text(bytes.size(), u'\0');
    const int length = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()),
                                             reinterpret_cast<wchar_t *>(text.data()),
                                             int(text.size()));
    text.resize(std::size_t(length));
    for (char16_t &c : text) {
        if (c < u' ')
            c = charForByte(static_cast<unsigned char>(c));
    }
    return text;
}

} // namespace quellmark
