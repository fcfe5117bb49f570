#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "text_diff.h"

using namespace quellmark;

namespace {

using Lines = std::vector<std::u16string_view>;

std::u16string numbered(const char16_t *prefix, std::size_t number)
{
    std::u16string line = prefix;
    for (char c : std::to_string(number))
        line.push_back(char16_t(c));
    return line;
}

std::u16string joined(const std::vector<std::u16string> &lines)
{
    std::u16string text;
    for (const std::u16string &line : lines)
        text.append(line).push_back(u'\n');
    return text;
}

std::vector<std::u16string> distinctLines(std::size_t count)
{
    std::vector<std::u16string> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(numbered(u"line ", i));
    return lines;
}

// The new text rebuilt from the old one and the blocks: an equal block
// copies old lines, a removed one drops them, and added and changed blocks
// bring the new text's lines. The blocks have to take up the old text in
// order, each where the one before ended.
Lines applyDiff(const Lines &oldLines, const Lines &newLines, const TextDiff &diff)
{
    Lines rebuilt;
    std::size_t oldAt = 0;
    for (const DiffBlock &block : diff.blocks) {
        EXPECT_EQ(block.oldLines.start, oldAt);
        oldAt = block.oldLines.start + block.oldLines.count;
        if (block.kind == DiffKind::Equal) {
            EXPECT_EQ(block.oldLines.count, block.newLines.count);
            rebuilt.insert(rebuilt.end(), oldLines.begin() + std::ptrdiff_t(block.oldLines.start),
                           oldLines.begin() + std::ptrdiff_t(oldAt));
        } else {
            rebuilt.insert(rebuilt.end(), newLines.begin() + std::ptrdiff_t(block.newLines.start),
                           newLines.begin() + std::ptrdiff_t(block.newLines.start + block.newLines.count));
        }
    }
    EXPECT_EQ(oldAt, oldLines.size());
    return rebuilt;
}

// Blocks alternate between equal and not, none empty, each kind as its
// counts say; the summary adds them up.
void expectWellFormedBlocks(const TextDiff &diff)
{
    std::size_t changes = 0;
    std::size_t removed = 0;
    std::size_t added = 0;
    for (std::size_t i = 0; i < diff.blocks.size(); ++i) {
        const DiffBlock &block = diff.blocks[i];
        const bool isEqual = block.kind == DiffKind::Equal;
        if (i > 0) {
            EXPECT_NE(isEqual, diff.blocks[i - 1].kind == DiffKind::Equal) << "block " << i;
        }
        const DiffKind kind = isEqual                      ? DiffKind::Equal
            : block.newLines.count == 0                    ? DiffKind::Removed
            : block.oldLines.count == 0                    ? DiffKind::Added
                                                           : DiffKind::Changed;
        EXPECT_EQ(block.kind, kind) << "block " << i;
        EXPECT_GT(block.oldLines.count + block.newLines.count, 0u) << "block " << i;
        if (!isEqual) {
            ++changes;
            removed += block.oldLines.count;
            added += block.newLines.count;
        }
    }
    EXPECT_EQ(diff.changes, changes);
    EXPECT_EQ(diff.linesRemoved, removed);
    EXPECT_EQ(diff.linesAdded, added);
}

// Marked characters lie inside their line, in order, apart; what is left
// unmarked of a pair of lines is the same on both sides.
std::u16string unmarked(std::u16string_view line, const std::vector<CharSpan> &marks)
{
    std::u16string rest;
    std::size_t at = 0;
    for (const CharSpan &mark : marks) {
        EXPECT_GE(mark.start, at);
        EXPECT_GT(mark.length, 0u);
        EXPECT_LE(mark.start + mark.length, line.size());
        rest.append(line.substr(at, mark.start - at));
        at = mark.start + mark.length;
    }
    rest.append(line.substr(std::min(at, line.size())));
    return rest;
}

void expectCharMarksLeaveEqualRests(const Lines &oldLines, const Lines &newLines, const TextDiff &diff)
{
    for (const DiffBlock &block : diff.blocks) {
        for (std::size_t i = 0; i < block.linePairs.size(); ++i) {
            const ChangedLinePair &pair = block.linePairs[i];
            const std::u16string_view oldLine = oldLines[block.oldLines.start + i];
            const std::u16string_view newLine = newLines[block.newLines.start + i];
            if (pair.charsCompared) {
                EXPECT_EQ(unmarked(oldLine, pair.oldChars), unmarked(newLine, pair.newChars))
                    << "old line " << block.oldLines.start + i;
            }
        }
    }
}

// Changed lines in the fewest removals and additions that turn one text
// into the other: the lines outside their longest common subsequence.
std::size_t fewestChangedLines(const std::vector<std::u16string> &a, const std::vector<std::u16string> &b)
{
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (const std::u16string &line : a) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = line == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return a.size() + b.size() - 2 * row[b.size()];
}

struct Texts
{
    std::u16string oldText;
    std::u16string newText;
    std::size_t mostChangedLines;
};

// Lines of one of five symbols, the new text a random edit of the old: a
// line in twelve removed, one replaced, one inserted. Lines repeat so often
// that none anchors the comparison. `fewest`: the bound is the fewest
// changed lines there can be.
Texts fiveSymbols(std::size_t size, bool fewest)
{
    std::mt19937 random{unsigned(size)};
    std::uniform_int_distribution<int> symbol(0, 4);
    std::uniform_int_distribution<int> roll(0, 11);
    const auto randomLine = [&] { return std::u16string(1, char16_t(u'a' + symbol(random))); };
    std::vector<std::u16string> oldLines;
    std::vector<std::u16string> newLines;
    for (std::size_t i = 0; i < size; ++i) {
        oldLines.push_back(randomLine());
        switch (roll(random)) {
        case 0:
            break;
        case 1:
            newLines.push_back(randomLine());
            break;
        case 2:
            newLines.push_back(randomLine());
            newLines.push_back(oldLines.back());
            break;
        default:
            newLines.push_back(oldLines.back());
        }
    }
    const std::size_t bound = fewest ? fewestChangedLines(oldLines, newLines) : oldLines.size() + newLines.size();
    return {joined(oldLines), joined(newLines), bound};
}

// Long lines of random letters of five, each against another such line: the
// character comparison reaches its limits of work.
Texts rewrittenLongLines()
{
    std::mt19937 random{4000};
    std::uniform_int_distribution<int> letter(0, 4);
    std::vector<std::u16string> lines(20);
    for (std::u16string &line : lines) {
        for (std::size_t c = 0; c < 4'000; ++c)
            line.push_back(char16_t(u'a' + letter(random)));
    }
    return {joined({lines.begin(), lines.begin() + 10}), joined({lines.begin() + 10, lines.end()}), 20};
}

struct DiffCase
{
    const char *name;
    std::function<Texts()> texts;
};

void PrintTo(const DiffCase &c, std::ostream *os)
{
    *os << c.name;
}

class TextDiffTable : public testing::TestWithParam<DiffCase>
{
};

TEST_P(TextDiffTable, RebuildsTheNewTextWithinTheBound)
{
    const Texts texts = GetParam().texts();
    const Lines oldLines = splitEditorLines(texts.oldText);
    const Lines newLines = splitEditorLines(texts.newText);
    const TextDiff diff = diffTexts(oldLines, newLines);

    EXPECT_TRUE(applyDiff(oldLines, newLines, diff) == newLines);
    expectWellFormedBlocks(diff);
    expectCharMarksLeaveEqualRests(oldLines, newLines, diff);
    EXPECT_LE(diff.linesRemoved + diff.linesAdded, texts.mostChangedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextDiffTable,
    testing::Values(
        DiffCase{"Identical", [] { return Texts{u"a\nb\n\nb\n", u"a\nb\n\nb\n", 0}; }},
        DiffCase{"EmptyAgainstText", [] { return Texts{u"", u"a\nb\na\n", 3}; }},
        DiffCase{"TextAgainstEmpty", [] { return Texts{u"a\nb\na\n", u"", 3}; }},
        // The section file has a line end after every line when written.
        DiffCase{"MissingLastLineEnd", [] { return Texts{u"a\nb", u"a\nb\n", 0}; }},
        DiffCase{"LastLineEndedByAnEmptyLine", [] { return Texts{u"a\nb", u"a\nb\n\n", 1}; }},
        DiffCase{"BlanksOnly",
                 [] { return Texts{u"\n \n\t\n  \n\n \n", u"\n \n    \n  \n\n  \n", 4}; }},
        DiffCase{"LineBreaksOfTheEditor", [] { return Texts{u"a\u2029b\u2028c\n", u"a\nb\nc", 0}; }},
        DiffCase{"BlockMovedAcrossTheText",
                 [] {
                     std::vector<std::u16string> lines = distinctLines(140'000);
                     const std::u16string oldText = joined(lines);
                     std::rotate(lines.begin() + 5'000, lines.begin() + 7'000, lines.begin() + 135'000);
                     return Texts{oldText, joined(lines), 4'000};
                 }},
        DiffCase{"MoreThan65536DistinctLines",
                 [] {
                     std::vector<std::u16string> lines = distinctLines(65'537);
                     const std::u16string oldText = joined(lines);
                     std::rotate(lines.begin(), lines.begin() + 1, lines.end());
                     return Texts{oldText, joined(lines), 2};
                 }},
        DiffCase{"EveryLineDifferent",
                 [] {
                     std::vector<std::u16string> lines = distinctLines(20'000);
                     const std::u16string oldText = joined(lines);
                     for (std::u16string &line : lines)
                         line.insert(0, u"new ");
                     return Texts{oldText, joined(lines), 40'000};
                 }},
        DiffCase{"FiveSymbols12", [] { return fiveSymbols(12, false); }},
        DiffCase{"FiveSymbols300", [] { return fiveSymbols(300, true); }},
        DiffCase{"FiveSymbols1500", [] { return fiveSymbols(1'500, true); }},
        // Past the limit of the work: the rest shows as removed and added.
        DiffCase{"FiveSymbols40000", [] { return fiveSymbols(40'000, false); }},
        DiffCase{"RewrittenLongLines", rewrittenLongLines}),
    [](const testing::TestParamInfo<DiffCase> &info) { return info.param.name; });

using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

Marks marks(const std::vector<CharSpan> &spans)
{
    Marks result;
    for (const CharSpan &span : spans)
        result.emplace_back(span.start, span.length);
    return result;
}

struct CharCase
{
    const char *name;
    std::u16string oldLine;
    std::u16string newLine;
    Marks oldMarks;
    Marks newMarks;
};

void PrintTo(const CharCase &c, std::ostream *os)
{
    *os << c.name;
}

class CharMarks : public testing::TestWithParam<CharCase>
{
};

TEST_P(CharMarks, MarkTheCharactersThatDiffer)
{
    const CharCase &c = GetParam();
    const Lines oldLines{c.oldLine};
    const Lines newLines{c.newLine};
    const TextDiff diff = diffTexts(oldLines, newLines);
    ASSERT_EQ(diff.blocks.size(), 1u);
    ASSERT_EQ(diff.blocks[0].kind, DiffKind::Changed);
    ASSERT_EQ(diff.blocks[0].linePairs.size(), 1u);
    const ChangedLinePair &pair = diff.blocks[0].linePairs[0];
    EXPECT_TRUE(pair.charsCompared);
    EXPECT_EQ(marks(pair.oldChars), c.oldMarks);
    EXPECT_EQ(marks(pair.newChars), c.newMarks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharMarks,
    testing::Values(
        CharCase{"InsertedWord", u"hello world", u"hello there world", {}, {{6, 6}}},
        CharCase{"RemovedEnd", u"value;", u"value", {{5, 1}}, {}},
        CharCase{"TwoChangesApart", u"x = 1;", u"y = 2;", {{0, 1}, {4, 1}}, {{0, 1}, {4, 1}}},
        CharCase{"ChangesCloseTogetherJoin", u"abcd", u"xbyd", {{0, 3}}, {{0, 3}}},
        CharCase{"TabForSpace", u"a\tb", u"a b", {{1, 1}}, {{1, 1}}},
        CharCase{"WhollyDifferent", u"abc", u"xyz", {{0, 3}}, {{0, 3}}}),
    [](const testing::TestParamInfo<CharCase> &info) { return info.param.name; });

// Too long a line or too long a block is shown changed as a whole.
TEST(CharMarks, SkipLongLinesAndLongBlocks)
{
    const auto firstBlock = [](const std::vector<std::u16string> &oldLines, const std::vector<std::u16string> &newLines) {
        const Lines a(oldLines.begin(), oldLines.end());
        const Lines b(newLines.begin(), newLines.end());
        const TextDiff diff = diffTexts(a, b);
        EXPECT_EQ(diff.blocks.size(), 1u);
        return diff.blocks.front();
    };
    const std::u16string longest(kLongestComparedLine, u'x');
    EXPECT_TRUE(firstBlock({longest}, {longest + u'y'}).linePairs.at(0).charsCompared == false);
    EXPECT_TRUE(firstBlock({longest.substr(1) + u'y'}, {longest}).linePairs.at(0).charsCompared);

    const std::vector<std::u16string> lines = distinctLines(kLongestComparedBlock + 1);
    std::vector<std::u16string> changed = lines;
    for (std::u16string &line : changed)
        line.push_back(u'!');
    EXPECT_TRUE(firstBlock(lines, changed).linePairs.empty());
    changed.pop_back();
    EXPECT_EQ(firstBlock(std::vector(lines.begin(), lines.end() - 1), changed).linePairs.size(), kLongestComparedBlock);
    // Three old lines against two new ones: two pairs.
    EXPECT_EQ(firstBlock({u"a", u"b", u"c"}, {u"x", u"y"}).linePairs.size(), 2u);
}

} // namespace
