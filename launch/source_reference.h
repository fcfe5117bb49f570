#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quellmark {

// A place in a section that a compiler message names.
struct SourceReference
{
    std::size_t section; // index into kSections
    int line;            // 1-based, as written
    int column;          // 1-based; 0 when the message names none
    // Where the reference stands in the message, in UTF-16 units.
    std::size_t start;
    std::size_t length;
};

// The first reference to a section file and a line in `message`, in the
// forms compilers write: "func.txt(12)", "func.txt(12,5)", "func.txt:12",
// "func.txt:12:5" and "func.txt line 12". File names match ignoring case,
// alone or at the end of a path; no other file counts.
std::optional<SourceReference> findSourceReference(std::u16string_view message);

} // namespace quellmark
