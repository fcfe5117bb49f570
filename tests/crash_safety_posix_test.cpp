#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "charmap.h"
#include "crash_safety.h"
#include "section_file.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

constexpr int kSaveKills = 200;
constexpr int kCopyKills = 100;
constexpr int kHistoryKills = 100;

// A forked process that does numbered writes, write k + 1 after write k,
// killed at a random moment once it begins; the number of the last write
// that returned is shared with the test, across all the writers it starts.
class KilledWriter
{
public:
    KilledWriter(std::function<void(long)> write, std::chrono::nanoseconds oneWrite)
        : m_write(std::move(write))
        , m_moments(oneWrite)
    {
        void *memory = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED || ::pipe(m_ready) != 0)
            throw std::runtime_error("no shared memory or pipe");
        m_lastReturned = new (memory) std::atomic<long>(0);
    }
    ~KilledWriter()
    {
        ::munmap(m_lastReturned, sizeof(std::atomic<long>));
        ::close(m_ready[0]);
        ::close(m_ready[1]);
    }
    KilledWriter(const KilledWriter &) = delete;
    KilledWriter &operator=(const KilledWriter &) = delete;

    // Starts a writer that goes on after the last write that returned, kills
    // it and returns its id once it is gone.
    pid_t runUntilKilled()
    {
        const pid_t child = ::fork();
        if (child == 0)
            writeUntilKilled();
        char go;
        if (child < 0 || ::read(m_ready[0], &go, 1) != 1)
            throw std::runtime_error("the writer did not start");
        std::this_thread::sleep_for(m_moments.next());
        ::kill(child, SIGKILL);
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
            throw std::runtime_error("the writer stopped by itself, status " + std::to_string(status));
        return child;
    }

    long lastReturned() const { return *m_lastReturned; }
    // The killed write had done its work but not yet returned.
    void countNextAsReturned() { ++*m_lastReturned; }
    std::string seedNote() const { return "random seed " + std::to_string(m_moments.seed()); }

private:
    [[noreturn]] void writeUntilKilled()
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        (void)!::write(m_ready[1], "g", 1);
        try {
            for (long k = *m_lastReturned + 1;; ++k) {
                m_write(k);
                *m_lastReturned = k;
            }
        } catch (...) {
            ::_exit(1);
        }
    }

    std::function<void(long)> m_write;
    KillMoments m_moments;
    std::atomic<long> *m_lastReturned;
    int m_ready[2];
};

// Temporary files in the folder, and how many of them `writer` made.
std::pair<int, int> temporaryFilesIn(const TestFolder &folder, pid_t writer)
{
    const std::string writersMark = ".~qm-" + std::to_string(writer) + "-";
    std::pair<int, int> count;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        count.first += name.find(".~qm-") != std::string::npos;
        count.second += name.find(writersMark) != std::string::npos;
    }
    return count;
}

TEST(CrashSafety, ASaveKilledAtAnyMomentLeavesTheOldTextOrTheNew)
{
    TestFolder folder;
    std::array<std::string, 3> texts;
    std::ranges::transform(rotatingTexts(256 * 1024), texts.begin(), encodeSection);
    SectionFile file;
    file.bind(folder.file("SECTOR.txt"));
    KilledWriter writer([&](long save) { file.write(texts[std::size_t(save % 3)]); },
                        durationOf([&] { file.write(texts[0]); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidSave = 0;
    int replacedBeforeKill = 0;
    int mostLeftAtOnce = 0;
    LeftoverAges leftoverAges;
    for (int kill = 0; kill < kSaveKills; ++kill) {
        const long before = writer.lastReturned();
        const pid_t child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        const std::string onDisk = folder.read("SECTOR.txt");
        const bool fromLastReturned = onDisk == texts[std::size_t(returned % 3)];
        const bool fromNext = onDisk == texts[std::size_t((returned + 1) % 3)];
        ASSERT_TRUE(fromLastReturned || fromNext)
            << "kill " << kill << ": " << onDisk.size() << " bytes that are neither save " << returned
            << " nor the one after it";
        // The killed save had replaced the file but not yet returned.
        if (fromNext)
            writer.countNextAsReturned();
        replacedBeforeKill += writer.lastReturned() != before;

        // A killed save leaves its temporary file, newer than the file it was
        // to replace: the next save keeps it, the one after that removes it.
        const auto [temporary, leftByThisKill] = temporaryFilesIn(folder, child);
        ASSERT_LE(leftoverAges.oldest(folder.path(), writer.lastReturned()), 1) << "kill " << kill;
        killedMidSave += leftByThisKill;
        mostLeftAtOnce = std::max(mostLeftAtOnce, temporary);
    }

    file.write(texts[2]);
    file.write(texts[1]);
    EXPECT_EQ(folder.read("SECTOR.txt"), texts[1]);
    EXPECT_EQ(folder.listing(), "SECTOR.txt ");
    std::cout << "[ figures  ] " << kSaveKills << " kills: " << killedMidSave << " in the middle of a save, "
              << replacedBeforeKill << " after the file had been replaced at least once, at most " << mostLeftAtOnce
              << " temporary files at once; bytes lost: 0\n";
}

// A copy of unsaved edits is written as a save is: whatever moment the
// writer dies at, the copy that is read back is a whole one.
TEST(CrashSafety, ACopyKilledAtAnyMomentLeavesAWholeCopy)
{
    TestFolder folder;
    CopyWrites copies(folder.utf8());
    KilledWriter writer([&](long k) { copies.write(k); }, durationOf([&] { copies.write(0); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidWrite = 0;
    int replacedBeforeKill = 0;
    for (int kill = 0; kill < kCopyKills; ++kill) {
        const long before = writer.lastReturned();
        const pid_t child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        const std::optional<long> writtenBy = copies.writtenBy(returned);
        ASSERT_TRUE(writtenBy) << "kill " << kill << ": the copy is not wholly that of write " << returned
                               << " nor of the one after it";
        if (*writtenBy != returned)
            writer.countNextAsReturned();
        replacedBeforeKill += writer.lastReturned() != before;

        const auto [temporary, leftByThisKill] = temporaryFilesIn(folder, child);
        ASSERT_LE(temporary, 1) << "kill " << kill;
        killedMidWrite += leftByThisKill;
    }

    copies.write(writer.lastReturned() + 1);
    EXPECT_EQ(folder.listing(), copies.fileName() + " ");
    std::cout << "[ figures  ] " << kCopyKills << " kills: " << killedMidWrite << " in the middle of a write, "
              << replacedBeforeKill << " after the copy had been replaced at least once; copies lost: 0\n";
}

// The history's texts are written as a save writes, before the records that
// name them are appended; a prune rewrites the log as a save does before it
// removes texts. Whatever moment the writer dies at, every version listed
// reads back whole, and none that a returned write recorded is lost.
TEST(CrashSafety, AHistoryKilledAtAnyMomentStaysReadable)
{
    TestFolder folder;
    HistoryWrites history(folder.utf8());
    KilledWriter writer([&](long k) { history.write(k); }, durationOf([&] { history.write(0); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidWrite = 0;
    int recordedBeforeKill = 0;
    for (int kill = 0; kill < kHistoryKills; ++kill) {
        const long before = writer.lastReturned();
        const pid_t child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        const std::optional<long> newest = history.newestWrite(returned);
        ASSERT_TRUE(newest) << "kill " << kill << ": the history lost write " << returned
                            << " or a text, or lists a version that no write recorded";
        if (*newest != returned)
            writer.countNextAsReturned();
        recordedBeforeKill += writer.lastReturned() != before;
        killedMidWrite += temporaryFilesIn(folder, child).second != 0;
    }

    // The next prune removes what the killed writers left.
    history.write(writer.lastReturned() + 1);
    LocalHistory last(nativeFileSystem(), folder.utf8(), LocalHistory::Access::ReadWrite);
    last.load();
    history.prune(last);
    EXPECT_EQ(temporaryFilesIn(folder, 0).first, 0);
    std::cout << "[ figures  ] " << kHistoryKills << " kills: " << killedMidWrite
              << " in the middle of writing a file, " << recordedBeforeKill
              << " after a version had been recorded; versions lost: 0\n";
}

pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Only what a killed save of the same file left is removed: a save still
// running keeps its file, and names that merely look alike stay. All are
// older than the file, so none may hold a later text than it.
TEST(CrashSafety, ASaveRemovesTheLeftoversOfWritersThatAreGone)
{
    TestFolder folder;
    folder.write("func.txt", "old\r\n");
    const std::string gone = std::to_string(goneProcess());
    const std::string running = std::to_string(::getpid());
    struct Leftover
    {
        std::string name;
        bool kept;
    };
    const Leftover table[] = {
        {"func.txt.~qm-" + gone + "-a1B2c3", false},
        {"func.txt.~qm-" + running + "-a1B2c3", true},
        {"crc.txt.~qm-" + gone + "-a1B2c3", true},
        {"func.txt.~qm-" + gone + "-notes", true},
        {"func.txt.~qm-notes", true},
    };
    const auto anHourEarlier = std::filesystem::last_write_time(folder.path() / "func.txt") - std::chrono::hours(1);
    for (const Leftover &leftover : table) {
        folder.write(leftover.name, "left\r\n");
        std::filesystem::last_write_time(folder.path() / leftover.name, anHourEarlier);
    }
    SectionFile file;
    file.bind(folder.file("func.txt"));
    file.write("new\r\n");
    for (const Leftover &leftover : table)
        EXPECT_EQ(std::filesystem::exists(folder.path() / leftover.name), leftover.kept) << leftover.name;
}

} // namespace
