#include "compiler_message.h"

#include <algorithm>
#include <iterator>

namespace quellmark {

namespace {

// Letters and digits as Unicode, and so Find's whole words, know them, in
// the scripts of the consoles' code pages: Latin, Greek and Cyrillic. The
// letters of other scripts, which hardly ever stand right beside an English
// word, part words here.
struct CharacterRange
{
    char16_t first;
    char16_t last;
};
constexpr CharacterRange kLettersAndDigits[] = {
    {u'0', u'9'},         {u'A', u'Z'},         {u'a', u'z'},         {u'\u00AA', u'\u00AA'},
    {u'\u00B2', u'\u00B3'}, {u'\u00B5', u'\u00B5'}, {u'\u00B9', u'\u00BA'}, {u'\u00BC', u'\u00BE'},
    {u'\u00C0', u'\u00D6'}, {u'\u00D8', u'\u00F6'}, {u'\u00F8', u'\u02C1'}, {u'\u02C6', u'\u02D1'},
    {u'\u02E0', u'\u02E4'}, {u'\u02EC', u'\u02EC'}, {u'\u02EE', u'\u02EE'}, {u'\u0370', u'\u0374'},
    {u'\u0376', u'\u0377'}, {u'\u037A', u'\u037D'}, {u'\u037F', u'\u037F'}, {u'\u0386', u'\u0386'},
    {u'\u0388', u'\u038A'}, {u'\u038C', u'\u038C'}, {u'\u038E', u'\u03A1'}, {u'\u03A3', u'\u03F5'},
    {u'\u03F7', u'\u0481'}, {u'\u048A', u'\u052F'},
};

// As in Find's whole words, '_' joins letters and digits into a word.
bool isWordCharacter(char16_t c)
{
    return c == u'_' || std::any_of(std::begin(kLettersAndDigits), std::end(kLettersAndDigits),
                                    [c](CharacterRange range) { return c >= range.first && c <= range.last; });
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
