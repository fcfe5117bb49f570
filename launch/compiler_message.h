#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "source_reference.h"

namespace quellmark {

enum class MessageSeverity { Warning, Error };

// A line of compiler output that names a place in a section.
struct CompilerMessage
{
    SourceReference place;
    MessageSeverity severity;
    std::u16string text;
    // The line's number in the output as its reader counts the lines, from
    // 0: it tells the messages of one compile apart and keeps their order.
    std::uint64_t outputLine;
};

// The message that `line` holds, found as the output window finds its
// links. It is an error when a word of its own, outside the place it names,
// is "error" or "fatal" in any case; any other message is a warning. Letters,
// digits and '_' make words, as in Find's whole words: error_count is none.
std::optional<CompilerMessage> readCompilerMessage(std::u16string_view line, std::uint64_t outputLine);

} // namespace quellmark
