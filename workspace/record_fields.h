#pragma once

#include <optional>
#include <string_view>

namespace quellmark {

// Reads "<key> <value>\n" at `at`, moving past it.
inline std::optional<std::string_view> field(std::string_view bytes, std::size_t &at, std::string_view key)
{
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = bytes.substr(at, end - at);
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ' ')
        return std::nullopt;
    at = end + 1;
    return line.substr(key.size() + 1);
}

} // namespace quellmark
