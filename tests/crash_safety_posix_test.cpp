#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "section_file.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

constexpr int kKills = 200;

// Save k writes text k % 3 of these. Three, so that the file shows which
// save it comes from: the last one that returned, or the one after it.
std::array<std::string, 3> rotatingTexts()
{
    std::array<std::string, 3> texts;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string line = std::string(60 + 7 * t, char('a' + t)) + "\r\n";
        for (std::size_t size = 0; size < (256 + 64 * t) * 1024; size += line.size())
            texts[t] += line;
    }
    return texts;
}

// The number of the last save that returned, kept by the saving child and
// read by the parent once the child is killed.
class SharedSaveNumber
{
public:
    SharedSaveNumber()
    {
        void *memory = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error("no shared memory");
        m_number = new (memory) std::atomic<long>(0);
    }
    ~SharedSaveNumber() { ::munmap(m_number, sizeof(std::atomic<long>)); }
    SharedSaveNumber(const SharedSaveNumber &) = delete;
    SharedSaveNumber &operator=(const SharedSaveNumber &) = delete;

    std::atomic<long> &value() const { return *m_number; }

private:
    std::atomic<long> *m_number;
};

// Forks a process that saves the file over and over, save k + 1 after
// save k, and tells through `ready` once it is about to begin.
pid_t startSaving(const std::string &path, const std::array<std::string, 3> &texts, std::atomic<long> &lastSave,
                  int ready)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    SectionFile file;
    file.bind(path);
    (void)!::write(ready, "g", 1);
    try {
        for (long save = lastSave + 1;; ++save) {
            file.write(texts[std::size_t(save % 3)]);
            lastSave = save;
        }
    } catch (...) {
        ::_exit(1);
    }
}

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
    const std::string path = folder.file("SECTOR.txt");
    const auto texts = rotatingTexts();
    folder.write("SECTOR.txt", texts[0]);
    const SharedSaveNumber shared;
    std::atomic<long> &lastSave = shared.value();

    // Kills are spread over about three saves' time once the child runs.
    SectionFile file;
    file.bind(path);
    const auto started = std::chrono::steady_clock::now();
    file.write(texts[0]);
    const auto oneSave = std::chrono::steady_clock::now() - started;
    const std::random_device::result_type seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delayMicroseconds(
        0, 3 * std::chrono::duration_cast<std::chrono::microseconds>(oneSave).count() + 100);
    SCOPED_TRACE("random seed " + std::to_string(seed));

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int killedMidSave = 0;
    int replacedBeforeKill = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const long before = lastSave;
        const pid_t child = startSaving(path, texts, lastSave, pipeEnds[1]);
        ASSERT_GT(child, 0);
        char go;
        ASSERT_EQ(::read(pipeEnds[0], &go, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process stopped by itself, status " << status;

        const long returned = lastSave;
        const std::string onDisk = folder.read("SECTOR.txt");
        const bool fromLastReturned = onDisk == texts[std::size_t(returned % 3)];
        const bool fromNext = onDisk == texts[std::size_t((returned + 1) % 3)];
        ASSERT_TRUE(fromLastReturned || fromNext)
            << "kill " << kill << ": " << onDisk.size() << " bytes that are neither save " << returned
            << " nor the one after it";
        // The killed save had replaced the file but not yet returned.
        if (fromNext)
            lastSave = returned + 1;
        replacedBeforeKill += lastSave != before;

        // A killed save leaves at most its own temporary file: the next save
        // removes those of writers that are gone.
        const auto [temporary, leftByThisKill] = temporaryFilesIn(folder, child);
        ASSERT_LE(temporary, 1) << "kill " << kill;
        killedMidSave += leftByThisKill;
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    file.write(texts[1]);
    EXPECT_EQ(folder.read("SECTOR.txt"), texts[1]);
    EXPECT_EQ(folder.listing(), "SECTOR.txt ");
    std::cout << "[ figures  ] " << kKills << " kills: " << killedMidSave << " in the middle of a save, "
              << replacedBeforeKill << " after the file had been replaced at least once; bytes lost: 0\n";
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
// running keeps its file, and names that merely look alike stay.
TEST(CrashSafety, ASaveRemovesTheLeftoversOfWritersThatAreGone)
{
    TestFolder folder;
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
    for (const Leftover &leftover : table)
        folder.write(leftover.name, "left\r\n");
    SectionFile file;
    file.bind(folder.file("func.txt"));
    file.write("new\r\n");
    for (const Leftover &leftover : table)
        EXPECT_EQ(std::filesystem::exists(folder.path() / leftover.name), leftover.kept) << leftover.name;
}

} // namespace
