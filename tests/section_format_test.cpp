#include <gtest/gtest.h>

#include "section_format.h"

using namespace quellmark;
using Lines = std::vector<std::string>;

namespace {

struct FormatCase
{
    const char *name;
    std::string file;
    Lines lines;
    std::string savedBack;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class SectionFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(SectionFormat, ReadsLinesAndWritesThemBack)
{
    const FormatCase &c = GetParam();
    const Lines lines = readSectionLines(c.file);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(writeSectionLines(lines), c.savedBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectionFormat,
    testing::Values(
        FormatCase{"CrLfLines", "A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
        FormatCase{"LoneLfIsACharacter", "A\nB", {"A\nB"}, "A\nB\r\n"},
        FormatCase{"LoneCrEndsALine", "A\rB", {"A", "B"}, "A\r\nB\r\n"},
        FormatCase{"SubEndsTheText", std::string("A\r\n\x1a" "B\r\n"), {"A"}, "A\r\n"},
        FormatCase{"SubInsideALine", std::string("AB\x1a" "C\r\nD"), {"AB"}, "AB\r\n"},
        FormatCase{"EmptyFile", "", {}, ""},
        FormatCase{"TwoEmptyLines", "\r\n\r\n", {"", ""}, "\r\n\r\n"},
        FormatCase{"NoFinalLineEnd", "A\r\nB", {"A", "B"}, "A\r\nB\r\n"},
        FormatCase{"LfCrIsCharacterThenEnd", "A\n\rB", {"A\n", "B"}, "A\n\r\nB\r\n"},
        FormatCase{"CrCrLf", "A\r\r\n", {"A", ""}, "A\r\n\r\n"},
        FormatCase{"NulIsKept", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}, std::string("A\0B\r\n", 5)}),
    [](const testing::TestParamInfo<FormatCase> &info) { return info.param.name; });

TEST(SectionFormat, KeepsVeryLongLinesWhole)
{
    const std::string longLine(100000, 'x');
    const Lines lines = readSectionLines(longLine + "\r\nshort\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(writeSectionLines(lines), longLine + "\r\nshort\r\n");
}

TEST(SectionFormat, TextCutByAFailureDropsTheUnfinishedLine)
{
    EXPECT_EQ(readSectionLines("A\r\nB\r\nhalf", TextEnd::Cut), (Lines{"A", "B"}));
    EXPECT_EQ(readSectionLines("A\r", TextEnd::Cut), (Lines{"A"}));
}

} // namespace
