#include "compiler_message.h"

namespace quellmark {

namespace {

bool isWordCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool holdsErrorWord(std::u16string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (!isWordCharacter(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        std::u16string word;
        for (; end < text.size() && isWordCharacter(text[end]); ++end)
            word += asciiLower(text[end]);
        if (word == u"error" || word == u"fatal")
            return true;
        at = end;
    }
    return false;
}

} // namespace

std::optional<CompilerMessage> readCompilerMessage(std::u16string_view line, std::uint64_t outputLine)
{
    const std::optional<SourceReference> place = findSourceReference(line);
    if (!place)
        return std::nullopt;
    // The folder before the file's name is no word of the message: a
    // mission kept under C:\error\ has warnings too.
    std::size_t pathStart = place->start;
    while (pathStart > 0 && !isBlank(line[pathStart - 1]))
        --pathStart;
    const bool error
        = holdsErrorWord(line.substr(0, pathStart)) || holdsErrorWord(line.substr(place->start + place->length));
    return CompilerMessage{*place, error ? MessageSeverity::Error : MessageSeverity::Warning, std::u16string(line),
                           outputLine};
}

} // namespace quellmark
