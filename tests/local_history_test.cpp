#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forwarding_file_system.h"
#include "held_file_system.h"
#include "io_error.h"
#include "local_history.h"
#include "sha256.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::size_t kCrc = 0;
constexpr std::size_t kFunc = 2;
constexpr std::size_t kStart = 3;

TEST(Sha256, GivesTheStandardDigestsWhateverPiecesItIsFedIn)
{
    struct Case
    {
        std::string input;
        std::size_t piece;
        const char *digest;
    };
    const Case cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 5,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Around the end of a block, where the padding takes one block or two.
        {std::string(55, 'a'), 55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), 3, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), 64, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), 63, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), 64, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1'000'000, 'a'), 997, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        Sha256 hash;
        for (std::size_t at = 0; at < c.input.size(); at += c.piece)
            hash.add(std::string_view(c.input).substr(at, c.piece));
        EXPECT_EQ(hash.hexDigest(), c.digest) << c.input.size() << " bytes in pieces of " << c.piece;
    }
}

// Fails every write while the disk is full.
class FillingFileSystem final : public ForwardingFileSystem
{
public:
    bool full = false;

    void write(Handle file, std::string_view bytes) override
    {
        if (full)
            throw IoError(101);
        ForwardingFileSystem::write(file, bytes);
    }
};

// A history in a folder of its own, on a clock that the test sets.
class HistoryTest : public ::testing::Test
{
protected:
    LocalHistory open(LocalHistory::Access access = LocalHistory::Access::ReadWrite,
                      FileSystem &fs = nativeFileSystem())
    {
        return LocalHistory(fs, data.file("history"), access, [this] { return now; });
    }
    std::filesystem::path folder() const { return data.path() / "history"; }
    std::size_t textFiles() const
    {
        std::size_t count = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder()))
            count += entry.path().extension() == ".text";
        return count;
    }
    std::uint64_t folderBytes() const
    {
        std::uint64_t bytes = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder()))
            bytes += entry.file_size();
        return bytes;
    }
    // The history as the next start finds it.
    std::vector<HistoryVersion> reopened()
    {
        LocalHistory history = open();
        EXPECT_FALSE(history.load());
        return history.versions();
    }
    std::string textOf(LocalHistory &history, const HistoryVersion &version)
    {
        const LocalHistory::Read read = history.read(version);
        EXPECT_FALSE(read.problem) << read.problem->message;
        return read.text ? read.text->bytes : "(none)";
    }

    TestFolder data;
    std::int64_t now = 1'800'000'000;
};

// A text's file as the history wrote them before it compressed them.
std::string plainTextFile(const std::string &bytes)
{
    return "Quellmark history text 1\nform file\nstored plain " + std::to_string(bytes.size()) + '\n' + bytes;
}

// Lines of words and numbers, as sections hold them, each ended by CR LF.
std::string sectionLines(std::size_t size)
{
    std::string text;
    std::uint32_t seed = 7;
    while (text.size() < size) {
        seed = seed * 1103515245 + 12345;
        text += "SetValue unit_" + std::to_string(seed % 997) + ", " + std::to_string((seed >> 12) % 100000) + "\r\n";
    }
    return text;
}

std::array<std::optional<std::string>, kSectionCount> fiveFiles(const std::string &tag)
{
    std::array<std::optional<std::string>, kSectionCount> files;
    for (std::size_t section = 0; section < kSectionCount; ++section)
        files[section] = std::string(kSections[section].fileName) + ' ' + tag + "\r\n";
    return files;
}

TEST(LocalHistoryStore, KeepsEachTextOnceAndAddsOnlyTheEvent)
{
    const std::string text = "one\r\ntwo\r\n";
    struct Case
    {
        const char *what;
        std::function<void(LocalHistory &)> steps;
        std::size_t versions;
        std::size_t texts;
    };
    const Case cases[] = {
        {"the same text saved twice: the second adds nothing",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::Saved, text);
             h.record(kFunc, HistoryEvent::Saved, text);
         },
         1, 1},
        {"a text saved again after another",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::Saved, text);
             h.record(kFunc, HistoryEvent::Saved, std::string("other\r\n"));
             h.record(kFunc, HistoryEvent::Saved, text);
         },
         3, 2},
        {"the same text under other events and in another section",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::Saved, text);
             h.record(kFunc, HistoryEvent::BeforeRevert, text);
             h.record(kCrc, HistoryEvent::ChangedOnDisk, text);
         },
         2, 1},
        {"loaded texts, one of them kept already in its section",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::Saved, text);
             h.record(kFunc, HistoryEvent::Loaded, text);
             h.record(kCrc, HistoryEvent::Loaded, text);
         },
         2, 1},
        {"Save All twice, one section of five changed between",
         [&](LocalHistory &h) {
             auto files = fiveFiles("saved");
             for (int round = 0; round < 2; ++round) {
                 for (std::size_t section = 0; section < kSectionCount; ++section)
                     h.record(section, HistoryEvent::Saved, *files[section]);
                 files[kFunc] = "changed\r\n";
             }
         },
         6, 6},
        {"two compiles, one section of five changed between",
         [&](LocalHistory &h) {
             auto files = fiveFiles("compiled");
             h.recordCompile(files, 0);
             files[kFunc] = "changed\r\n";
             h.recordCompile(files, 2);
         },
         6, 6},
        {"the editor's text of a file's bytes",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::Saved, text);
             h.record(kFunc, HistoryEvent::BeforeRevert, std::u16string_view(u"one\ntwo"));
         },
         1, 1},
        {"the same large text recorded by two threads at once",
         [&](LocalHistory &h) {
             const std::string large = sectionLines(4'000'000);
             std::thread other([&] { h.record(kFunc, HistoryEvent::Saved, large); });
             h.record(kCrc, HistoryEvent::Saved, large);
             other.join();
         },
         2, 1},
        {"texts recorded while another thread lists and reads the versions",
         [&](LocalHistory &h) {
             std::atomic<bool> recorded = false;
             std::thread reader([&] {
                 while (!recorded) {
                     for (const HistoryVersion &version : h.versions()) {
                         const LocalHistory::Read read = h.read(version);
                         EXPECT_TRUE(read.text && !read.problem) << "version " << version.number;
                     }
                 }
             });
             const std::string lines = sectionLines(300'000);
             for (int i = 0; i < 12; ++i)
                 h.record(kStart, HistoryEvent::Saved, lines + std::to_string(i));
             recorded = true;
             reader.join();
         },
         12, 12},
        {"an editor text that no file can hold, twice",
         [&](LocalHistory &h) {
             h.record(kFunc, HistoryEvent::BeforeRevert, std::u16string_view(u"\u4e2d\n"));
             h.record(kFunc, HistoryEvent::NotSaved, std::u16string_view(u"\u4e2d\n"));
         },
         1, 1},
    };
    for (const Case &c : cases) {
        TestFolder data;
        const std::string folder = data.file("history");
        LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
        EXPECT_FALSE(history.load()) << c.what;
        c.steps(history);
        std::size_t texts = 0;
        for (const auto &entry : std::filesystem::directory_iterator(data.path() / "history"))
            texts += entry.path().extension() == ".text";
        EXPECT_EQ(history.versions().size(), c.versions) << c.what;
        EXPECT_EQ(texts, c.texts) << c.what;
        LocalHistory next(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
        EXPECT_FALSE(next.load()) << c.what;
        EXPECT_EQ(next.versions(), history.versions()) << c.what;
        for (const HistoryVersion &version : next.versions()) {
            const LocalHistory::Read read = next.read(version);
            EXPECT_TRUE(read.text && !read.problem) << c.what << ": version " << version.number;
        }
    }
}

// What the list shows and what a version gives back, after a restart.
TEST_F(HistoryTest, ListsTheVersionsNewestFirstAndGivesBackTheirTextsExactly)
{
    const std::string everyByte = everyByteALineCanHold() + "\r\nlone\nfeed\r\r\n\x1a after the end";
    const std::u16string foreign{u'\u4e2d', u'\n', char16_t(0xD800), u'x'};
    {
        LocalHistory history = open();
        history.record(kFunc, HistoryEvent::Loaded, everyByte);
        now += 60;
        history.record(kFunc, HistoryEvent::BeforeReload, std::u16string_view(foreign));
        history.record(kStart, HistoryEvent::BeforeRestore, std::string());
        now += 60;
        auto files = fiveFiles("compiled");
        files[kCrc].reset();
        history.recordCompile(files, -1073741819);
    }
    LocalHistory history = open();
    ASSERT_FALSE(history.load());
    const std::vector<HistoryVersion> versions = history.versions();
    struct Row
    {
        std::int64_t time;
        std::size_t section;
        std::string event;
        std::uint64_t lines;
    };
    std::vector<Row> rows;
    for (const HistoryVersion &version : versions)
        rows.push_back({version.time - now, version.section, eventCaption(version), version.lines});
    const std::string failed = "Compile failed (exit code -1073741819)";
    const std::vector<Row> expected = {
        {0, 4, failed, 1},
        {0, 3, failed, 1},
        {0, 2, failed, 1},
        {0, 1, failed, 1},
        {-60, kStart, "Before restore", 0},
        {-60, kFunc, "Before reload", 2},
        {-120, kFunc, "Loaded", 3},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].time, expected[i].time) << "row " << i;
        EXPECT_EQ(rows[i].section, expected[i].section) << "row " << i;
        EXPECT_EQ(rows[i].event, expected[i].event) << "row " << i;
        EXPECT_EQ(rows[i].lines, expected[i].lines) << "row " << i;
    }

    EXPECT_EQ(textOf(history, versions[6]), everyByte);
    const LocalHistory::Read edited = history.read(versions[5]);
    ASSERT_TRUE(edited.text);
    EXPECT_EQ(edited.text->form, HistoryText::Form::EditorText);
    EXPECT_TRUE(edited.text->editorText() == foreign);
    EXPECT_EQ(textOf(history, versions[4]), "");
    EXPECT_EQ(textOf(history, versions[0]), *fiveFiles("compiled")[4]);
}

// Each text compressed, and given back exactly; a file written before texts
// were compressed is read as well.
TEST_F(HistoryTest, KeepsTextsCompressedAndGivesThemBackExactly)
{
    std::string noise;
    std::uint32_t seed = 3;
    while (noise.size() < 300'000) {
        seed = seed * 1103515245 + 12345;
        noise += char(seed >> 24);
    }
    struct Case
    {
        const char *what;
        std::string bytes;
        // At most this share of the text's bytes on the disk, header aside.
        double mostStored;
    };
    const Case cases[] = {
        {"NULs, a lone line feed, Ctrl-Z", std::string("a\0b\0\0\r\nlone\nfeed\r\n\x1a\0", 21), 2.0},
        {"empty", "", 0.0},
        {"every byte a line can hold", everyByteALineCanHold() + "\r\n", 1.1},
        {"10 MB of section lines", sectionLines(10'000'000), 0.5},
        {"bytes that do not compress", noise, 1.01},
    };
    const std::size_t header = plainTextFile("").size();
    for (const Case &c : cases) {
        TestFolder caseData;
        const std::string folder = caseData.file("history");
        HistoryVersion version;
        {
            LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
            EXPECT_FALSE(history.record(kFunc, HistoryEvent::Saved, c.bytes)) << c.what;
            version = history.versions().front();
        }
        const std::filesystem::path text = caseData.path() / "history" / (version.textName + ".text");
        EXPECT_LE(double(std::filesystem::file_size(text)), double(header) + 16 + c.mostStored * double(c.bytes.size()))
            << c.what;
        for (const bool plain : {false, true}) {
            if (plain)
                std::ofstream(text, std::ios::binary | std::ios::trunc) << plainTextFile(c.bytes);
            LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
            EXPECT_FALSE(history.load()) << c.what;
            ASSERT_EQ(history.versions().size(), 1u) << c.what;
            EXPECT_EQ(history.versions().front().size, c.bytes.size()) << c.what;
            const LocalHistory::Read read = history.read(history.versions().front());
            ASSERT_TRUE(read.text && !read.problem) << c.what << (plain ? ", plain" : ", compressed");
            EXPECT_TRUE(read.text->bytes == c.bytes) << c.what << (plain ? ", plain" : ", compressed");
        }
    }
}

TEST_F(HistoryTest, TheLastGoodCompileIsTheNewestWholeOneThatEndedWithExitCodeZero)
{
    LocalHistory history = open();
    EXPECT_FALSE(history.lastGoodCompile());
    history.recordCompile(fiveFiles("good"), 0);
    now += 60;
    history.recordCompile(fiveFiles("failed"), 1);
    history.record(kFunc, HistoryEvent::Saved, std::string("saved\r\n"));
    const auto good = history.lastGoodCompile();
    ASSERT_TRUE(good);
    EXPECT_EQ(good->time, now - 60);
    for (std::size_t section = 0; section < kSectionCount; ++section)
        EXPECT_EQ(textOf(history, *good->sections[section]), *fiveFiles("good")[section]);

    // Two sections without a file, then a compile whose records a kill cut.
    auto three = fiveFiles("three");
    three[0].reset();
    three[1].reset();
    history.recordCompile(three, 0);
    const std::filesystem::path log = folder() / "versions.log";
    const auto logSize = std::filesystem::file_size(log);
    history.recordCompile(fiveFiles("cut"), 0);
    std::filesystem::resize_file(log, logSize + (std::filesystem::file_size(log) - logSize) / 2);

    LocalHistory next = open();
    EXPECT_TRUE(next.load()) << "the cut record is told of";
    const auto afterCut = next.lastGoodCompile();
    ASSERT_TRUE(afterCut);
    for (std::size_t section = 0; section < kSectionCount; ++section) {
        ASSERT_EQ(afterCut->sections[section].has_value(), section >= 2) << section;
        if (section >= 2) {
            EXPECT_EQ(textOf(next, *afterCut->sections[section]), *three[section]);
        }
    }
}

// One version recorded: of a section, at a day, by a save or a compile.
struct Recorded
{
    std::int64_t day;
    std::size_t section;
    enum Kind { Save, GoodCompile, FailedCompile } kind = Save;
};

// Which versions stay is retention's own table; here the history applies
// it to the disk: what it keeps is read back, what went takes its text along,
// and the folder takes no more than its limit.
TEST_F(HistoryTest, PruningKeepsTheHistoryWithinItsLimit)
{
    struct Case
    {
        const char *what;
        std::vector<Recorded> recorded;
        // The bytes the history may take: those it takes, less this.
        std::int64_t limitBelowTaken;
        // Per section, by the day of each version kept, oldest first; a
        // compile's version is marked c, a failed one's f.
        const char *kept;
    };
    const std::int64_t all = std::int64_t(1) << 40;
    const Case cases[] = {
        {"all while the history is under its limit",
         {{0, kFunc}, {1, kFunc}, {2, kFunc}, {3, kFunc}, {4, kFunc}}, 0, "func.txt 0 1 2 3 4"},
        {"the oldest first until it is under its limit",
         {{0, kFunc}, {1, kFunc}, {2, kFunc}, {3, kFunc}, {4, kFunc}, {5, kFunc}, {6, kFunc}}, 5000,
         "func.txt 3 4 5 6"},
        {"the newest of the last seven days when they take more than the limit",
         {{0, kFunc}, {1, kFunc}, {24, kFunc}, {25, kFunc}, {26, kFunc}, {27, kFunc}, {28, kFunc}}, 6000,
         "func.txt 26 27 28"},
        {"the last good compile, whatever its texts take",
         {{0, 0, Recorded::GoodCompile}, {1, 0, Recorded::FailedCompile}, {2, kFunc}, {3, kFunc}, {4, kFunc},
          {5, kFunc}},
         all, "crc.txt 0c | flgs.txt 0c | func.txt 0c | start.txt 0c | SECTOR.txt 0c"},
    };
    // Each text a few kilobytes that compress hardly at all, so that the
    // bytes of the records hardly count.
    const auto textOfVersion = [](const Recorded &r, std::size_t section) {
        std::string text;
        std::uint32_t seed = std::uint32_t(r.day * 131 + std::int64_t(section) * 7 + r.kind);
        while (text.size() < 2000) {
            seed = seed * 1103515245 + 12345;
            text += char(' ' + (seed >> 16) % 95);
        }
        return text + "\r\n";
    };
    for (const Case &c : cases) {
        TestFolder caseData;
        const std::int64_t firstDay = now;
        std::int64_t clock = now;
        LocalHistory history(nativeFileSystem(), caseData.file("history"), LocalHistory::Access::ReadWrite,
                             [&] { return clock; });
        for (const Recorded &r : c.recorded) {
            clock = firstDay + r.day * kDay;
            if (r.kind == Recorded::Save) {
                history.record(r.section, HistoryEvent::Saved, textOfVersion(r, r.section));
                continue;
            }
            std::array<std::optional<std::string>, kSectionCount> files;
            for (std::size_t section = 0; section < kSectionCount; ++section)
                files[section] = textOfVersion(r, section);
            history.recordCompile(files, r.kind == Recorded::GoodCompile ? 0 : 1);
        }
        clock = firstDay + 30 * kDay;
        std::uint64_t taken = 0;
        for (const auto &entry : std::filesystem::directory_iterator(caseData.path() / "history"))
            taken += entry.file_size();
        HistoryRetention retention;
        retention.newestPerSection = 3;
        retention.byteLimit = std::uint64_t(std::max<std::int64_t>(0, std::int64_t(taken) - c.limitBelowTaken));
        EXPECT_FALSE(history.prune(retention)) << c.what;

        LocalHistory next(nativeFileSystem(), caseData.file("history"), LocalHistory::Access::ReadWrite,
                          [&] { return clock; });
        EXPECT_FALSE(next.load()) << c.what;
        const std::vector<HistoryVersion> versions = next.versions();
        std::string kept;
        std::set<std::string> keptTexts;
        for (std::size_t section = 0; section < kSectionCount; ++section) {
            std::string days;
            for (auto version = versions.rbegin(); version != versions.rend(); ++version) {
                if (version->section != section)
                    continue;
                days += ' ' + std::to_string((version->time - firstDay) / kDay);
                days += version->event == HistoryEvent::Compiled ? "c"
                    : version->event == HistoryEvent::CompileFailed ? "f"
                                                                     : "";
                keptTexts.insert(version->textName);
                const LocalHistory::Read read = next.read(*version);
                EXPECT_TRUE(read.text) << c.what << ": a kept version's text is gone";
            }
            if (!days.empty())
                kept += (kept.empty() ? "" : " | ") + std::string(kSections[section].fileName) + days;
        }
        EXPECT_EQ(kept, c.kept) << c.what;

        std::size_t texts = 0;
        std::uint64_t left = 0;
        for (const auto &entry : std::filesystem::directory_iterator(caseData.path() / "history")) {
            texts += entry.path().extension() == ".text";
            left += entry.file_size();
        }
        EXPECT_EQ(texts, keptTexts.size()) << c.what << ": the texts of the versions that went go too";
        if (c.limitBelowTaken != all) {
            EXPECT_LE(left, retention.byteLimit) << c.what;
        }
        EXPECT_TRUE(next.lastGoodCompile().has_value() || c.limitBelowTaken != all) << c.what;
    }
}

TEST_F(HistoryTest, ADamagedRecordOrTextIsSkippedAndToldOnce)
{
    struct Case
    {
        const char *what;
        // Damages the history of the versions saved on days 0, 1 and 2.
        std::function<void(const std::filesystem::path &log, const std::filesystem::path &secondText)> damage;
        std::optional<HistoryProblem::Kind> toldAtLoad;
        const char *listed;
        // The second version's text is damaged.
        bool textLost;
    };
    const auto rewrite = [](const std::filesystem::path &file, const std::function<void(std::string &)> &change) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        change(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {"the last record cut by a kill",
         [&](const auto &log, const auto &) {
             std::filesystem::resize_file(log, std::filesystem::file_size(log) - 20);
         },
         HistoryProblem::Kind::DamagedRecords, "0 1", false},
        {"a byte of a record changed",
         [&](const auto &log, const auto &) {
             rewrite(log, [](std::string &bytes) { bytes[bytes.find('\n') + 8] ^= 0x01; });
         },
         HistoryProblem::Kind::DamagedRecords, "0 2", false},
        {"lines that are no records",
         [&](const auto &log, const auto &) {
             rewrite(log, [](std::string &bytes) { bytes.insert(bytes.find('\n') + 1, "garbage\n\n1 2 3\n"); });
         },
         HistoryProblem::Kind::DamagedRecords, "0 1 2", false},
        {"a text with a changed byte",
         [&](const auto &, const auto &text) {
             rewrite(text, [](std::string &bytes) { bytes.back() ^= 0x20; });
         },
         std::nullopt, "0 1 2", true},
        {"a text with a changed byte inside its compressed bytes",
         [&](const auto &, const auto &text) {
             rewrite(text, [](std::string &bytes) { bytes[bytes.size() - 8] ^= 0x04; });
         },
         std::nullopt, "0 1 2", true},
        {"a text whose size was changed",
         [&](const auto &, const auto &text) {
             rewrite(text, [](std::string &bytes) {
                 const std::size_t size = bytes.find(' ', bytes.find("stored ") + 7) + 1;
                 bytes[size] = char(bytes[size] + 1);
             });
         },
         std::nullopt, "0 1 2", true},
        {"a text with bytes after its end",
         [&](const auto &, const auto &text) { rewrite(text, [](std::string &bytes) { bytes += "x"; }); },
         std::nullopt, "0 1 2", true},
        {"a text cut short",
         [&](const auto &, const auto &text) {
             std::filesystem::resize_file(text, std::filesystem::file_size(text) - 1);
         },
         std::nullopt, "0 1 2", true},
        {"a text cut in the middle of its compressed bytes",
         [&](const auto &, const auto &text) {
             std::filesystem::resize_file(text, std::filesystem::file_size(text) - 10);
         },
         std::nullopt, "0 1 2", true},
        {"a text of the plain kind, with a changed byte",
         [&](const auto &, const auto &text) {
             std::ofstream(text, std::ios::binary | std::ios::trunc) << plainTextFile("text of day 1\r\r");
         },
         std::nullopt, "0 1 2", true},
        {"a text removed", [&](const auto &, const auto &text) { std::filesystem::remove(text); }, std::nullopt,
         "0 1 2", true},
    };
    for (const Case &c : cases) {
        TestFolder caseData;
        const std::int64_t firstDay = now;
        std::int64_t clock = now;
        const std::string folder = caseData.file("history");
        const auto textOfDay = [](std::int64_t day) { return "text of day " + std::to_string(day) + "\r\n"; };
        std::string secondText;
        {
            LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
            for (std::int64_t day = 0; day < 3; ++day) {
                clock = firstDay + day * kDay;
                history.record(kFunc, HistoryEvent::Saved, textOfDay(day));
            }
            secondText = history.versions()[1].textName + ".text";
        }
        c.damage(caseData.path() / "history" / "versions.log", caseData.path() / "history" / secondText);

        LocalHistory history(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
        const std::optional<HistoryProblem> told = history.load();
        EXPECT_EQ(told.has_value(), c.toldAtLoad.has_value()) << c.what;
        if (told && c.toldAtLoad) {
            EXPECT_EQ(told->kind, *c.toldAtLoad) << c.what << ": " << told->message;
        }
        EXPECT_FALSE(history.load()) << c.what << ": told once";
        std::string listed;
        std::size_t lost = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            listed.clear();
            for (const HistoryVersion &version : history.versions()) {
                listed.insert(0, std::to_string((version.time - firstDay) / kDay) + (listed.empty() ? "" : " "));
                const LocalHistory::Read read = history.read(version);
                if (!read.text) {
                    EXPECT_EQ(read.problem.has_value(), attempt == 0) << c.what << ": told once";
                    lost += read.problem.has_value();
                } else {
                    EXPECT_EQ(read.text->bytes, textOfDay((version.time - firstDay) / kDay)) << c.what;
                }
            }
        }
        EXPECT_EQ(listed, c.listed) << c.what;
        EXPECT_EQ(lost, c.textLost ? 1u : 0u) << c.what;

        // Pruning writes the log without its damaged records, though it
        // removes no version: a later start is not told of them again.
        EXPECT_FALSE(history.prune(HistoryRetention{})) << c.what;
        LocalHistory restarted(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
        EXPECT_FALSE(restarted.load()) << c.what << ": told again at the next start";
        EXPECT_EQ(restarted.versions(), history.versions()) << c.what;

        // Recording goes on after the damage; a lost text recorded again is whole again.
        clock = firstDay + 3 * kDay;
        EXPECT_FALSE(history.record(kFunc, HistoryEvent::Saved, textOfDay(3))) << c.what;
        clock = firstDay + 4 * kDay;
        EXPECT_FALSE(history.record(kFunc, HistoryEvent::Saved, textOfDay(1))) << c.what;
        LocalHistory next(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
        next.load();
        const std::vector<HistoryVersion> versions = next.versions();
        ASSERT_FALSE(versions.empty()) << c.what;
        EXPECT_EQ(versions.front().time, clock) << c.what;
        const LocalHistory::Read read = next.read(versions.front());
        ASSERT_TRUE(read.text) << c.what;
        EXPECT_EQ(read.text->bytes, textOfDay(1)) << c.what;
    }
}

// Save All and a compile list only the sections whose text changed; the
// compile still names all five texts it compiled.
TEST_F(HistoryTest, SaveAllAndACompileListOnlyTheSectionsThatChanged)
{
    LocalHistory history = open();
    auto files = fiveFiles("first");
    for (std::size_t section = 0; section < kSectionCount; ++section)
        history.record(section, HistoryEvent::Saved, *files[section]);
    now += 60;
    history.recordCompile(files, 0);
    EXPECT_EQ(history.versions().size(), kSectionCount) << "a compile of the saved texts lists nothing";

    files[kFunc] = "changed\r\n";
    now += 60;
    for (std::size_t section = 0; section < kSectionCount; ++section)
        history.record(section, HistoryEvent::Saved, *files[section]);
    EXPECT_EQ(history.versions().size(), kSectionCount + 1);
    files[kStart] = "changed after the save\r\n";
    now += 60;
    history.recordCompile(files, 0);
    const std::vector<HistoryVersion> versions = reopened();
    ASSERT_EQ(versions.size(), kSectionCount + 2);
    EXPECT_EQ(versions.front().section, kStart);
    EXPECT_EQ(versions.front().event, HistoryEvent::Compiled);

    LocalHistory next = open();
    next.load();
    const std::optional<CompiledVersions> compile = next.lastGoodCompile();
    ASSERT_TRUE(compile);
    EXPECT_EQ(compile->time, now);
    for (std::size_t section = 0; section < kSectionCount; ++section) {
        ASSERT_TRUE(compile->sections[section]) << section;
        EXPECT_EQ(textOf(next, *compile->sections[section]), *files[section]) << section;
    }
    // Its unlisted sections' texts outlive the versions that first held them.
    HistoryRetention tight;
    tight.byteLimit = 0;
    EXPECT_FALSE(next.prune(tight));
    LocalHistory pruned = open();
    pruned.load();
    ASSERT_TRUE(pruned.lastGoodCompile());
    for (std::size_t section = 0; section < kSectionCount; ++section)
        EXPECT_EQ(textOf(pruned, *pruned.lastGoodCompile()->sections[section]), *files[section]) << section;
}

// A text file that an earlier session left damaged or that went missing is
// written again by the next session that records the same text.
TEST_F(HistoryTest, ADamagedTextIsWrittenAgainByALaterSession)
{
    struct Case
    {
        const char *what;
        std::function<void(const std::filesystem::path &)> damage;
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path &text) { std::filesystem::remove(text); }},
        {"a byte changed",
         [](const std::filesystem::path &text) {
             std::fstream file(text, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(-3, std::ios::end);
             file.put('\x7f');
         }},
        {"cut short",
         [](const std::filesystem::path &text) {
             std::filesystem::resize_file(text, std::filesystem::file_size(text) / 2);
         }},
        {"empty", [](const std::filesystem::path &text) { std::filesystem::resize_file(text, 0); }},
    };
    // How the later session meets the text again: saved after another
    // text, or as the text it holds already, which adds no version.
    struct Meeting
    {
        const char *what;
        std::function<std::optional<HistoryProblem>(LocalHistory &, const std::string &)> meet;
    };
    const Meeting meetings[] = {
        {"saved again",
         [](LocalHistory &history, const std::string &text) {
             const auto between = history.record(kFunc, HistoryEvent::Saved, std::string("between\r\n"));
             return between ? between : history.record(kFunc, HistoryEvent::Saved, text);
         }},
        {"loaded", [](LocalHistory &history,
                      const std::string &text) { return history.record(kFunc, HistoryEvent::Loaded, text); }},
        {"saved as the newest", [](LocalHistory &history,
                                   const std::string &text) { return history.record(kFunc, HistoryEvent::Saved, text); }},
    };
    const std::string text = sectionLines(20'000);
    for (const Case &c : cases) {
        for (const Meeting &m : meetings) {
            TestFolder caseData;
            const std::string folder = caseData.file("history");
            std::string name;
            {
                LocalHistory first(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
                first.record(kFunc, HistoryEvent::Saved, text);
                name = first.versions().front().textName;
            }
            c.damage(caseData.path() / "history" / (name + ".text"));
            {
                LocalHistory second(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
                second.load();
                EXPECT_FALSE(m.meet(second, text)) << c.what << ", " << m.what;
            }
            LocalHistory third(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite);
            third.load();
            const std::vector<HistoryVersion> versions = third.versions();
            const auto holding = std::find_if(versions.begin(), versions.end(),
                                              [&](const HistoryVersion &v) { return v.textName == name; });
            ASSERT_NE(holding, versions.end()) << c.what << ", " << m.what;
            const LocalHistory::Read read = third.read(*holding);
            ASSERT_TRUE(read.text) << c.what << ", " << m.what;
            EXPECT_EQ(read.text->bytes, text) << c.what << ", " << m.what;
        }
    }
}

// The text a session started from stays while it runs, though the version
// that held it is one that retention would drop.
TEST_F(HistoryTest, TheTextASessionLoadedOutlivesItsPrunes)
{
    HistoryRetention tight;
    tight.byteLimit = 0;
    tight.newestPerSection = 1;
    for (const bool prunedBeforeLoading : {false, true}) {
        TestFolder caseData;
        const std::string folder = caseData.file("history");
        std::int64_t clock = now;
        const std::string loaded = "the text loaded\r\n";
        {
            LocalHistory first(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
            first.record(kFunc, HistoryEvent::Saved, loaded);
            first.record(kFunc, HistoryEvent::Saved, std::string("saved after it\r\n"));
            first.record(kCrc, HistoryEvent::Saved, loaded);
        }
        clock += 30 * kDay;
        LocalHistory second(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
        EXPECT_FALSE(second.load());
        if (prunedBeforeLoading)
            second.prune(tight);
        second.record(kFunc, HistoryEvent::Loaded, loaded);
        second.record(kFunc, HistoryEvent::Saved, std::string("saved in the second session\r\n"));
        EXPECT_FALSE(second.prune(tight));

        LocalHistory next(nativeFileSystem(), folder, LocalHistory::Access::ReadWrite, [&] { return clock; });
        next.load();
        std::vector<std::string> funcTexts;
        for (const HistoryVersion &version : next.versions()) {
            if (version.section == kFunc)
                funcTexts.push_back(textOf(next, version));
        }
        EXPECT_NE(std::find(funcTexts.begin(), funcTexts.end(), loaded), funcTexts.end())
            << (prunedBeforeLoading ? "pruned before loading" : "loaded before a prune");
    }
}

// The window lists and reads while the history's thread waits for a flush
// that does not end: nothing the window calls waits for it.
TEST_F(HistoryTest, ReadersNeverWaitForAWriterFlushing)
{
    HeldFileSystem disk;
    for (const bool readOnlyBeside : {false, true}) {
        TestFolder caseData;
        const std::string folder = caseData.file("history");
        LocalHistory history(disk, folder, LocalHistory::Access::ReadWrite);
        history.record(kFunc, HistoryEvent::Saved, std::string("first\r\n"));
        history.recordCompile(fiveFiles("compiled"), 0);
        LocalHistory beside(disk, folder, LocalHistory::Access::ReadOnly);
        LocalHistory &reader = readOnlyBeside ? beside : history;
        disk.holdFlushes();
        std::thread writer([&] { history.record(kFunc, HistoryEvent::Saved, sectionLines(100'000)); });
        disk.waitForHeldFlush();

        EXPECT_FALSE(reader.refresh());
        EXPECT_FALSE(reader.load());
        const std::vector<HistoryVersion> versions = reader.versions();
        EXPECT_EQ(versions.size(), 1 + kSectionCount);
        for (const HistoryVersion &version : versions)
            EXPECT_TRUE(reader.read(version).text);
        EXPECT_TRUE(reader.lastGoodCompile());

        disk.release();
        writer.join();
        reader.refresh();
        EXPECT_EQ(reader.versions().size(), 2 + kSectionCount);
    }
}

// A second window reads only what the log gained since its last read, and
// the whole log again once a prune wrote it anew or it got shorter.
TEST_F(HistoryTest, AReadOnlyHistoryReadsOnlyWhatTheLogGained)
{
    HeldFileSystem disk;
    LocalHistory writer = open();
    for (int i = 0; i < 40; ++i)
        writer.record(std::size_t(i) % kSectionCount, HistoryEvent::Saved, "text " + std::to_string(i) + "\r\n");
    LocalHistory reader = open(LocalHistory::Access::ReadOnly, disk);
    EXPECT_FALSE(reader.refresh());
    EXPECT_EQ(reader.versions(), writer.versions());
    const std::uint64_t logSize = std::filesystem::file_size(folder() / "versions.log");

    std::uint64_t read = disk.countedBytesRead();
    now += 60;
    writer.record(kFunc, HistoryEvent::Saved, std::string("appended\r\n"));
    EXPECT_FALSE(reader.refresh());
    EXPECT_EQ(reader.versions(), writer.versions());
    EXPECT_LT(disk.countedBytesRead() - read, logSize / 10) << "read the whole log again";

    read = disk.countedBytesRead();
    EXPECT_FALSE(reader.refresh());
    EXPECT_LT(disk.countedBytesRead() - read, logSize / 10) << "read the whole log again";

    HistoryRetention retention;
    retention.newestPerSection = 2;
    retention.keptSeconds = 0;
    retention.byteLimit = 4 * 1024;
    EXPECT_FALSE(writer.prune(retention));
    writer.record(kCrc, HistoryEvent::Saved, std::string("after the prune, and longer than any record before\r\n"));
    ASSERT_LT(writer.versions().size(), 41u);
    EXPECT_FALSE(reader.refresh());
    EXPECT_EQ(reader.versions(), writer.versions()) << "after a prune";

    std::filesystem::resize_file(folder() / "versions.log", 0);
    EXPECT_FALSE(reader.refresh());
    EXPECT_TRUE(reader.versions().empty()) << "after the log got shorter";

    // The history that writes lists from memory.
    read = disk.countedBytesRead();
    LocalHistory watched = open(LocalHistory::Access::ReadWrite, disk);
    watched.record(kFunc, HistoryEvent::Saved, std::string("watched\r\n"));
    read = disk.countedBytesRead();
    EXPECT_FALSE(watched.refresh());
    EXPECT_EQ(disk.countedBytesRead(), read);
}

// Leaving without waiting for the history's thread: what it was writing
// leaves no half-written file, and nothing more is written once it returns.
TEST_F(HistoryTest, AnAbandonedWriterLeavesNothingHalfWritten)
{
    HeldFileSystem disk;
    auto history = std::make_unique<LocalHistory>(disk, data.file("history"), LocalHistory::Access::ReadWrite);
    history->record(kFunc, HistoryEvent::Saved, std::string("first\r\n"));
    disk.holdFlushes();
    std::thread writer([&] { history->record(kFunc, HistoryEvent::Saved, sectionLines(100'000)); });
    disk.waitForHeldFlush();
    history->abandon();
    disk.release();
    writer.join();
    EXPECT_FALSE(history->record(kCrc, HistoryEvent::Saved, std::string("after leaving\r\n")));
    EXPECT_FALSE(history->prune(HistoryRetention{}));

    for (const auto &entry : std::filesystem::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find(".~qm-"), std::string::npos) << entry.path();
    EXPECT_EQ(textFiles(), 1u);
    EXPECT_EQ(reopened().size(), 1u);
}

// The save goes on without its history; the history catches up once it can
// be written, with the versions that waited for it.
TEST_F(HistoryTest, AHistoryThatCannotBeWrittenIsToldOnceAndWrittenLater)
{
    FillingFileSystem disk;
    LocalHistory history = open(LocalHistory::Access::ReadWrite, disk);
    history.record(kFunc, HistoryEvent::Saved, std::string("first\r\n"));
    disk.full = true;
    const std::optional<HistoryProblem> told = history.record(kFunc, HistoryEvent::Saved, std::string("second\r\n"));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind, HistoryProblem::Kind::NotWritten);
    EXPECT_NE(told->message.find("Disk full"), std::string::npos) << told->message;
    EXPECT_FALSE(history.record(kCrc, HistoryEvent::Saved, std::string("third\r\n"))) << "told once";
    EXPECT_FALSE(history.retry()) << "told once";
    EXPECT_EQ(reopened().size(), 1u);

    disk.full = false;
    EXPECT_FALSE(history.retry());
    std::vector<std::string> texts;
    LocalHistory next = open();
    next.load();
    for (const HistoryVersion &version : next.versions())
        texts.push_back(textOf(next, version));
    EXPECT_EQ(texts, (std::vector<std::string>{"third\r\n", "second\r\n", "first\r\n"}));

    disk.full = true;
    EXPECT_TRUE(history.record(kFunc, HistoryEvent::Saved, std::string("fourth\r\n")))
        << "told again once it failed again after working";
}

// The history of a mission folder opened again while the last opening's
// history still had something to write (a compile's end, a retry): both
// append to one log, and neither loses what the other wrote.
TEST_F(HistoryTest, TwoHistoriesOfOneFolderTakingTurnsLoseNoVersion)
{
    LocalHistory earlier = open();
    earlier.record(kFunc, HistoryEvent::Saved, std::string("first\r\n"));
    LocalHistory later = open();
    later.record(kFunc, HistoryEvent::Saved, std::string("second\r\n"));
    earlier.recordCompile(fiveFiles("compiled"), 0);
    later.record(kCrc, HistoryEvent::Saved, std::string("third\r\n"));
    EXPECT_FALSE(later.prune(HistoryRetention{}));

    LocalHistory next = open();
    EXPECT_FALSE(next.load());
    std::vector<std::string> texts;
    std::set<std::uint64_t> numbers;
    for (const HistoryVersion &version : next.versions()) {
        texts.push_back(textOf(next, version));
        numbers.insert(version.number);
    }
    EXPECT_EQ(texts.size(), 8u);
    EXPECT_EQ(numbers.size(), texts.size()) << "numbers taken twice";
    EXPECT_EQ(texts.front(), "third\r\n");
    EXPECT_EQ(texts.back(), "first\r\n");
    ASSERT_TRUE(next.lastGoodCompile());
    EXPECT_EQ(next.versions(), later.versions());
}

// A second window on the mission: it sees what the first one records, and
// writes and removes nothing itself.
TEST_F(HistoryTest, AReadOnlyHistoryReadsAndWritesNothing)
{
    LocalHistory writer = open();
    writer.record(kFunc, HistoryEvent::Saved, std::string("first\r\n"));
    LocalHistory reader = open(LocalHistory::Access::ReadOnly);
    EXPECT_FALSE(reader.load());
    ASSERT_EQ(reader.versions().size(), 1u);
    EXPECT_EQ(textOf(reader, reader.versions().front()), "first\r\n");

    const auto before = std::filesystem::last_write_time(folder() / "versions.log");
    const std::uint64_t bytes = folderBytes();
    EXPECT_FALSE(reader.record(kFunc, HistoryEvent::NotSaved, std::string("not kept\r\n")));
    EXPECT_FALSE(reader.recordCompile(fiveFiles("not kept"), 0));
    HistoryRetention nothing;
    nothing.byteLimit = 0;
    nothing.newestPerSection = 0;
    nothing.keptSeconds = 0;
    EXPECT_FALSE(reader.prune(nothing));
    EXPECT_EQ(folderBytes(), bytes);
    EXPECT_EQ(textFiles(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(folder() / "versions.log"), before);

    writer.record(kCrc, HistoryEvent::Saved, std::string("second\r\n"));
    EXPECT_FALSE(reader.load());
    EXPECT_EQ(reader.versions().size(), 2u);
}

} // namespace
