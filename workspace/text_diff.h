#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quellmark {

// Two texts compared line by line, and the lines that changed character by
// character. The result holds positions only, no text: it may be made on one
// thread and shown on another, as long as the texts stay.

// The lines of a text, as views into it.
using TextLines = std::span<const std::u16string_view>;

// Editor text split where the editor breaks lines, as the section file
// written from it has them: a line break at the very end starts no further
// line, so "a\nb" and "a\nb\n" are the same two lines.
std::vector<std::u16string_view> splitEditorLines(std::u16string_view text);

struct LineSpan
{
    std::size_t start = 0;
    std::size_t count = 0;
};

struct CharSpan
{
    std::size_t start = 0;
    std::size_t length = 0;
};

enum class DiffKind { Equal, Removed, Added, Changed };

// The characters that differ in a pair of changed lines, in the old line and
// in the new one. Where one side only gained characters, the other has no
// span there.
struct ChangedLinePair
{
    // False when a line is too long to be compared character by character:
    // then the pair as a whole is the change.
    bool charsCompared = false;
    std::vector<CharSpan> oldChars;
    std::vector<CharSpan> newChars;
};

// Lines beyond the longest compared one, or changes of more lines than the
// longest compared block, get no character comparison.
inline constexpr std::size_t kLongestComparedLine = 5000;
inline constexpr std::size_t kLongestComparedBlock = 500;

// A run of equal, removed, added or changed lines. A changed block pairs the
// i-th old line with the i-th new line, for as many lines as the shorter side
// has; the longer side's further lines have no partner. `linePairs` has an
// entry per pair, or none when the block is longer than kLongestComparedBlock.
struct DiffBlock
{
    DiffKind kind = DiffKind::Equal;
    LineSpan oldLines;
    LineSpan newLines;
    std::vector<ChangedLinePair> linePairs;
};

// The blocks in order, covering both texts; a change is a block that is not
// Equal, and a changed line counts as one removed and one added.
struct TextDiff
{
    std::vector<DiffBlock> blocks;
    std::size_t changes = 0;
    std::size_t linesRemoved = 0;
    std::size_t linesAdded = 0;
};

// The work is bounded whatever the texts: past a limit, the rest of a part
// that still differs shows as removed and added lines as a whole, and the
// rest of a changed line as changed.
TextDiff diffTexts(TextLines oldLines, TextLines newLines);

} // namespace quellmark
