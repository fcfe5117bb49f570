#include "source_reference.h"

#include <climits>

#include "sections.h"

namespace quellmark {

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Whether `c` could go on a file name, so that "myfunc.txt" is not
// "func.txt". Anything else before a name ends what stands before it: a
// blank, a slash, a quote, or a control character shown as its picture.
bool isNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c)
        || std::u16string_view(u"_-.~$#@!&+%").find(c) != std::u16string_view::npos;
}

bool startsWithIgnoringCase(std::u16string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(char16_t(prefix[i])))
            return false;
    }
    return true;
}

// Reads a number at `at`, moving past it; numbers too large for an int
// become the largest, which lies past any section's end.
std::optional<int> readNumber(std::u16string_view text, std::size_t &at)
{
    const std::size_t first = at;
    long long value = 0;
    while (at < text.size() && isDigit(text[at])) {
        value = std::min<long long>(value * 10 + (text[at] - u'0'), INT_MAX);
        ++at;
    }
    if (at == first)
        return std::nullopt;
    return int(value);
}

bool skip(std::u16string_view text, std::size_t &at, char16_t c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

std::size_t skipBlanks(std::u16string_view text, std::size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

struct Location
{
    int line;
    int column;
    std::size_t end;
};

// The line (and column) written right after a file name that ends at `at`.
std::optional<Location> locationAfterName(std::u16string_view text, std::size_t at)
{
    if (skip(text, at, u'(')) {
        const std::optional<int> line = readNumber(text, at);
        if (!line)
            return std::nullopt;
        int column = 0;
        if (skip(text, at, u',')) {
            at = skipBlanks(text, at);
            const std::optional<int> readColumn = readNumber(text, at);
            if (!readColumn)
                return std::nullopt;
            column = *readColumn;
        }
        if (!skip(text, at, u')'))
            return std::nullopt;
        return Location{*line, column, at};
    }
    if (skip(text, at, u':')) {
        const std::optional<int> line = readNumber(text, at);
        if (!line)
            return std::nullopt;
        std::size_t afterColumn = at;
        std::optional<int> column;
        if (skip(text, afterColumn, u':'))
            column = readNumber(text, afterColumn);
        if (column)
            return Location{*line, *column, afterColumn};
        return Location{*line, 0, at};
    }
    const std::size_t word = skipBlanks(text, at);
    if (word == at || !startsWithIgnoringCase(text.substr(word), "line"))
        return std::nullopt;
    at = skipBlanks(text, word + 4);
    if (at == word + 4)
        return std::nullopt;
    const std::optional<int> line = readNumber(text, at);
    if (!line)
        return std::nullopt;
    return Location{*line, 0, at};
}

} // namespace

std::optional<SourceReference> findSourceReference(std::u16string_view message)
{
    for (std::size_t start = 0; start < message.size(); ++start) {
        if (start > 0 && isNameCharacter(message[start - 1]))
            continue;
        for (std::size_t section = 0; section < kSectionCount; ++section) {
            const std::string_view name = kSections[section].fileName;
            if (!startsWithIgnoringCase(message.substr(start), name))
                continue;
            if (const std::optional<Location> at = locationAfterName(message, start + name.size()))
                return SourceReference{section, at->line, at->column, start, at->end - start};
        }
    }
    return std::nullopt;
}

} // namespace quellmark
