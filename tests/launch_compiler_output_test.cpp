// What a compiler writes, as lines: where they are cut, how their bytes
// read, how many are kept, and which name a place in a section.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_message.h"
#include "console_text.h"
#include "output_log.h"
#include "source_reference.h"

using namespace quellmark;

namespace {

std::vector<std::u16string> linesOf(OutputLog &log)
{
    return log.take().lines;
}

std::u16string ascii(const std::string &text)
{
    return {text.begin(), text.end()};
}

TEST(OutputLogTest, LinesAreCutAtLineFeedsHoweverTheBytesArrive)
{
    const std::string output = "first\r\nsecond\n\nthird\rstill third\r\r\nlast";
    const std::vector<std::u16string> expected
        = {u"first", u"second", u"", u"third\u240Dstill third\u240D", u"last"};
    // Whole, byte by byte, and split at every place once.
    std::vector<std::vector<std::string>> arrivals{{output}, {}};
    for (char byte : output)
        arrivals[1].push_back(std::string(1, byte));
    for (std::size_t at = 1; at < output.size(); ++at)
        arrivals.push_back({output.substr(0, at), output.substr(at)});
    for (const std::vector<std::string> &pieces : arrivals) {
        SCOPED_TRACE(pieces.front());
        OutputLog log;
        for (const std::string &piece : pieces)
            log.append(piece);
        // The last line is unfinished until the output ends.
        EXPECT_EQ(linesOf(log), std::vector<std::u16string>(expected.begin(), expected.end() - 1));
        log.finish();
        const OutputLog::Batch batch = log.take();
        EXPECT_EQ(batch.lines, std::vector<std::u16string>{expected.back()});
        EXPECT_EQ(batch.lineCount, expected.size());
        EXPECT_TRUE(batch.finished);
    }
}

// Each line as its runs of one character: "a4096", "CR1 x1".
std::vector<std::string> runsOf(const std::vector<std::u16string> &lines)
{
    std::vector<std::string> result;
    for (const std::u16string &line : lines) {
        std::string runs;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find_first_not_of(line[at], at), line.size());
            runs += runs.empty() ? "" : " ";
            runs += line[at] == u'\u240D' ? std::string("CR") : std::string(1, char(line[at]));
            runs += std::to_string(end - at);
            at = end;
        }
        result.push_back(runs);
    }
    return result;
}

TEST(OutputLogTest, LongLinesGoOnInTheNext)
{
    const std::size_t longest = OutputLog::kLongestLine;
    const std::string n = std::to_string(longest);
    const std::string output = std::string(longest, 'a') + "\r\n" + std::string(longest, 'b') + "\rx\n"
        + std::string(longest + 1, 'c') + "\n" + std::string(2 * longest + 5, 'd');
    const std::vector<std::string> expected{"a" + n, "b" + n, "CR1 x1", "c" + n, "c1",
                                            "d" + n, "d" + n, "d5"};
    for (const std::size_t piece : {output.size(), std::size_t(1), longest - 1}) {
        SCOPED_TRACE(piece);
        OutputLog log;
        for (std::size_t at = 0; at < output.size(); at += piece)
            log.append(std::string_view(output).substr(at, piece));
        log.finish();
        EXPECT_EQ(runsOf(linesOf(log)), expected);
    }
}

TEST(OutputLogTest, OnlyTheNewestLinesWaitButAllAreCounted)
{
    const std::size_t kept = OutputLog::kKeptLines;
    OutputLog log;
    log.append("taken\n");
    EXPECT_EQ(linesOf(log), std::vector<std::u16string>{u"taken"});
    for (std::size_t i = 1; i <= kept + 5; ++i)
        log.append("line " + std::to_string(i) + "\n");
    const OutputLog::Batch batch = log.take();
    ASSERT_EQ(batch.lines.size(), kept);
    EXPECT_EQ(batch.lines.front(), u"line 6");
    EXPECT_EQ(batch.lines.back(), ascii("line " + std::to_string(kept + 5)));
    EXPECT_EQ(batch.lineCount, kept + 6);
    EXPECT_FALSE(batch.finished);
}

TEST(OutputLogTest, LinesAreTakenInPortions)
{
    OutputLog log;
    log.append("aaaa\nbb\ncccccc\nd\n");
    struct Take
    {
        std::size_t characters;
        std::vector<std::u16string> lines;
        std::size_t waiting;
    };
    // A line longer than the portion comes alone.
    for (const Take &take : {Take{6, {u"aaaa", u"bb"}, 2}, Take{3, {u"cccccc"}, 1}}) {
        const OutputLog::Batch batch = log.take(take.characters);
        EXPECT_EQ(batch.lines, take.lines);
        EXPECT_EQ(batch.waiting, take.waiting);
        EXPECT_FALSE(batch.finished);
    }
    // Finished once the output has ended and its last line is taken.
    log.finish();
    const OutputLog::Batch last = log.take(0);
    EXPECT_EQ(last.lines, std::vector<std::u16string>{u"d"});
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.lineCount, 4u);
}

// Every byte shows as a character of its own, so no line loses one.
TEST(ConsoleTextTest, EveryByteShows)
{
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += char(byte);
    const std::u16string text = decodeConsoleLine(everyByte);
    ASSERT_EQ(text.size(), everyByte.size());
    EXPECT_EQ(text.substr(0, 10), u"\u2401\u2402\u2403\u2404\u2405\u2406\u2407\u2408\t\u240A");
    EXPECT_EQ(text.substr(0x1E, 4), u"\u241F !\"");
    EXPECT_EQ(decodeConsoleLine(std::string("a\0b", 3)), u"a\u2400b");
}

TEST(ConsoleTextTest, HighBytesReadAsTheCompilersConsoleWritesThem)
{
    // Windows-1252, which Wine's cmd writes, reads them as "café €‚"; a
    // console on Windows reads them in its OEM code page.
#ifdef _WIN32
    // Wine's OEM code page is 437, in which they are "cafΘ Çé".
    EXPECT_EQ(decodeConsoleLine("caf\xE9 \x80\x82"), u"caf\u0398 \u00C7\u00E9");
#else
    EXPECT_EQ(decodeConsoleLine("caf\xE9 \x80\x82"), u"caf\u00E9 \u20AC\u201A");
#endif
}

// A batch file that switched its console to UTF-8 is read as UTF-8; bytes
// that are not well-formed UTF-8 are read in the code page, as before.
TEST(ConsoleTextTest, WellFormedUtf8ReadsAsUtf8)
{
    struct Row
    {
        const char *bytes;
        const char16_t *text; // nullptr: as the code page reads it
    };
    const Row table[] = {
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", u"caf\u00E9 \u2713 \U0001F600"},
        {"error\x07 \xC3\xA9", u"error\u2407 \u00E9"},
        {"plain ASCII", nullptr},
        {"caf\xE9", nullptr},            // a lone Windows-1252 byte
        {"\xC0\xAF", nullptr},           // overlong
        {"\xED\xA0\x80", nullptr},       // a surrogate
        {"\xF4\x90\x80\x80", nullptr},   // past U+10FFFF
        {"\xC3\xA9\xC3", nullptr},       // cut short
    };
    for (const Row &row : table) {
        const std::u16string expected = row.text ? std::u16string(row.text) : decodeCodePageLine(row.bytes);
        EXPECT_EQ(decodeConsoleLine(row.bytes), expected) << row.bytes;
    }
}

// A line too long for one piece is never cut inside a UTF-8 character.
TEST(OutputLogTest, LongLinesAreCutBetweenCharacters)
{
    for (const std::string character : {"\xC3\xA9", "\xE2\x9C\x93", "\xF0\x9F\x98\x80"}) {
        for (std::size_t before = OutputLog::kLongestLine - 3; before < OutputLog::kLongestLine; ++before) {
            const std::string line = std::string(before, 'a') + character + "b";
            OutputLog log;
            for (const char byte : line)
                log.append(std::string_view(&byte, 1));
            log.finish();
            const std::vector<std::u16string> lines = log.take().lines;
            ASSERT_FALSE(lines.empty());
            std::u16string joined;
            for (const std::u16string &piece : lines)
                joined += piece;
            EXPECT_EQ(joined, decodeConsoleLine(line)) << before << " bytes before a character of " << character.size();
        }
    }
}

TEST(SourceReferenceTest, MessagesNamingASectionLineAreLinks)
{
    struct Row
    {
        const char16_t *message;
        std::size_t section;
        int line;
        int column;
        std::size_t start;
        std::size_t length;
    };
    const Row rows[] = {
        {u"func.txt(12): error", 2, 12, 0, 0, 12},
        {u"func.txt(12,5): error", 2, 12, 5, 0, 14},
        {u"func.txt(12, 5): error", 2, 12, 5, 0, 15},
        {u"func.txt:12: error", 2, 12, 0, 0, 11},
        {u"func.txt:12:5: error", 2, 12, 5, 0, 13},
        {u"FUNC.TXT line 12", 2, 12, 0, 0, 16},
        {u"Error in Func.Txt  LINE  7, near x", 2, 7, 0, 9, 17},
        {u"C:\\missions\\one\\crc.txt(3) E1", 0, 3, 0, 16, 10},
        {u"/home/a/m/flgs.txt:4", 1, 4, 0, 10, 10},
        {u"\"start.txt\" ... start.txt(9)", 3, 9, 0, 16, 12},
        {u"SECTOR.TXT(2,3)", 4, 2, 3, 0, 15},
        {u"sector.txt:99999999999999:1", 4, 2147483647, 1, 0, 27},
        {u"func.txt:12:x", 2, 12, 0, 0, 11},
        {u"50%\u240Dfunc.txt(12): a lone CR before it", 2, 12, 0, 4, 12},
        {u"\u201Cfunc.txt(12)\u201D", 2, 12, 0, 1, 12},
    };
    for (const Row &row : rows) {
        const std::u16string_view message(row.message);
        SCOPED_TRACE(std::string(message.begin(), message.end()));
        const std::optional<SourceReference> found = findSourceReference(message);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->section, row.section);
        EXPECT_EQ(found->line, row.line);
        EXPECT_EQ(found->column, row.column);
        EXPECT_EQ(found->start, row.start);
        EXPECT_EQ(found->length, row.length);
    }
}

TEST(SourceReferenceTest, LookAlikesArePlainText)
{
    for (const char16_t *message : {
             u"notes.txt(4): error",
             u"myfunc.txt(12)",
             u"func.txt.bak:12",
             u"func.txt: error",
             u"func.txt (12)",
             u"func.txt(12",
             u"func.txt(,5)",
             u"func.txt(12,)",
             u"func.txt line",
             u"func.txt lines 12",
             u"func.txtline 12",
             u"func.text(12)",
             u"compiled func.txt and crc.txt",
         }) {
        const std::u16string_view text(message);
        EXPECT_FALSE(findSourceReference(text).has_value()) << std::string(text.begin(), text.end());
    }
}

TEST(CompilerMessageTest, ErrorsAreTheMessagesThatSayErrorOrFatal)
{
    struct Row
    {
        const char16_t *line;
        MessageSeverity severity;
    };
    const Row rows[] = {
        {u"func.txt(12,5): error E12: unknown function", MessageSeverity::Error},
        {u"func.txt(12,5): ERROR: unknown function", MessageSeverity::Error},
        {u"crc.txt:2: fatal: cannot go on", MessageSeverity::Error},
        {u"Error in Func.Txt LINE 7, near x", MessageSeverity::Error},
        {u"START.TXT line 3: warning W2: flag never set", MessageSeverity::Warning},
        {u"func.txt(3): note: see the declaration", MessageSeverity::Warning},
        // Only the word itself counts, and not in the folder of the file.
        {u"func.txt(3): 2 errors may follow", MessageSeverity::Warning},
        {u"func.txt(3): terror is no flag name", MessageSeverity::Warning},
        {u"func.txt(3): error42", MessageSeverity::Warning},
        // Letters, digits and '_' make words, as Find's whole words know them.
        {u"func.txt(3): warning W5: error_count is never read", MessageSeverity::Warning},
        {u"func.txt(3): _error and fatal_ are reserved", MessageSeverity::Warning},
        {u"func.txt(3): 2error is no name", MessageSeverity::Warning},
        {u"func.txt(3): \u00C9error, fatal\u00E9, \u0398error, fatal\u0436 are no words", MessageSeverity::Warning},
        {u"func.txt(3): \u00B2fatal\u00BD", MessageSeverity::Warning},
        {u"func.txt(3): (error-prone)", MessageSeverity::Error},
        {u"func.txt(3): \u00D7fatal\u00F7", MessageSeverity::Error},
        {u"func.txt(3): \u2014error\u2019", MessageSeverity::Error},
        {u"C:\\error\\fatal\\func.txt(3): warning W1", MessageSeverity::Warning},
        {u"In C:\\error\\func.txt(3): error E1", MessageSeverity::Error},
    };
    for (const Row &row : rows) {
        const std::u16string_view line(row.line);
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        const std::optional<CompilerMessage> message = readCompilerMessage(line, 7);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->severity, row.severity);
        EXPECT_EQ(message->text, line);
        EXPECT_EQ(message->outputLine, 7u);
        EXPECT_EQ(message->place.line, findSourceReference(line)->line);
    }
    EXPECT_FALSE(readCompilerMessage(u"notes.txt(4): error", 0).has_value());
}

} // namespace
