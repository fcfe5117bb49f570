#pragma once

#include <QString>

#include <string_view>

namespace quellmark {

// The section table names widgets, menu items and files in ASCII; Qt takes
// them as Latin-1 without a copy.
inline QLatin1StringView latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

} // namespace quellmark
