#pragma once

#include <string_view>

#include <QString>

namespace quellmark {

// The section format's characters are the editor's: both are UTF-16.
inline QString stringOf(std::u16string_view chars)
{
    return QString(reinterpret_cast<const QChar *>(chars.data()), qsizetype(chars.size()));
}

inline std::u16string_view viewOf(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

} // namespace quellmark
