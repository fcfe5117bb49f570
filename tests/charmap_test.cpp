#include <gtest/gtest.h>

#include <set>

#include "charmap.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

TEST(Charmap, EveryByteHasItsOwnCharacterAndComesBack)
{
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b)
        seen.insert(charForByte(static_cast<unsigned char>(b)));
    EXPECT_EQ(seen.size(), 256u);

    const std::string file = everyByteALineCanHold() + "\r\n";
    const EditorText text = decodeSection(file);
    EXPECT_EQ(text.lineCount(), 1u);
    EXPECT_EQ(encodeSection(text.text()), file);
}

TEST(Charmap, ControlBytesShowAsPicturesAndHighBytesAsWindows1252)
{
    const EditorText text = decodeSection(std::string("\0\n\t\x80\x81\x9f\xa0\xff", 8));
    EXPECT_EQ(text.text(), u"\u2400\u240a\t\u20ac\u0081\u0178\u00a0\u00ff\n");
}

TEST(Charmap, EditorLinesFollowTheLineBreaks)
{
    const std::pair<std::u16string, std::string> table[] = {
        {u"", ""},
        {u"\n", "\r\n"},
        {u"a\nb\n", "a\r\nb\r\n"},
        {u"a\nb", "a\r\nb\r\n"},
        {u"a\n\nb\n\n", "a\r\n\r\nb\r\n\r\n"},
        {u"a\u2029b\u2029", "a\r\nb\r\n"},
        {u"a\u2028b", "a\r\nb\r\n"},
    };
    for (const auto &[text, file] : table)
        EXPECT_EQ(encodeSection(text), file);
}

TEST(Charmap, DecodingGivesEachLineWithABreakAndCountsThem)
{
    const EditorText text = decodeSection("A\r\n\r\nB");
    EXPECT_EQ(text.text(), u"A\n\nB\n");
    EXPECT_EQ(text.lineCount(), 3u);
    EXPECT_EQ(decodeSection("").lineCount(), 0u);
    EXPECT_EQ(decodeSection("A\r\nhalf", TextEnd::Cut).text(), u"A\n");
}

TEST(Charmap, RefusesWhatAFileCannotHoldWithItsPlace)
{
    struct Case
    {
        std::u16string text;
        std::size_t line;
        std::size_t column;
        std::size_t offset;
        char32_t character;
    };
    const Case table[] = {
        {u"ok\nab\u2192c\n", 2, 3, 5, 0x2192},
        {u"\u0080", 1, 1, 0, 0x80},
        {u"x\U0001F600", 1, 2, 1, 0x1F600},
        // Found past the blocks of 16 that are taken at once.
        {u"ok\n" + std::u16string(40, u'a') + u"\u2192", 2, 41, 43, 0x2192},
        // The pictures of CR and SUB, and a raw CR or SUB, would end the line or the text.
        {u"\u240d", 1, 1, 0, 0x240d},
        {u"a\n\u241a", 2, 1, 2, 0x241a},
        {u"\r", 1, 1, 0, 0x0d},
        {u"\x1a", 1, 1, 0, 0x1a},
        // A tab is stored as itself, so its picture would come back as a tab.
        {u"\u2409", 1, 1, 0, 0x2409},
    };
    for (const Case &c : table) {
        try {
            encodeSection(c.text);
            ADD_FAILURE() << "accepted U+" << std::hex << unsigned(c.character);
        } catch (const UnmappableCharacter &error) {
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.column(), c.column);
            EXPECT_EQ(error.offset(), c.offset);
            EXPECT_EQ(error.character(), c.character);
        }
    }
}

} // namespace
