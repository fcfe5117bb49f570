// Save All, recovery copies and the local history killed at random moments. The writer is a
// second run of this program, started with a filter that picks the test
// writing in it, and told through the environment that it is the writer.

#include <gtest/gtest.h>

#include "win32_api.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "charmap.h"
#include "crash_safety.h"
#include "sections.h"
#include "test_folder.h"
#include "working_folder.h"
#include "workspace.h"

using namespace quellmark;

namespace {

constexpr int kSaveAllKills = 50;
constexpr int kCopyKills = 50;
constexpr int kHistoryKills = 50;

// Names the inherited handles of the shared number and of the event that
// tells the test the writer begins; set only for the writer.
constexpr wchar_t kWriterVariable[] = L"QUELLMARK_KILLED_WRITER";
// The exit code of a killed writer: neither a test's result nor STILL_ACTIVE.
constexpr UINT kKilledExitCode = 0xdead;

// The number of the last write that returned, across all the writers.
using LastReturned = std::atomic<long>;

std::string windowsError(const char *what)
{
    return std::string(what) + " failed, error " + std::to_string(::GetLastError());
}

// Starts this program again as a writer that does numbered writes, write
// k + 1 after write k, in the test `writerTest`, and kills it at a random
// moment once it begins. The writer works in the current folder.
class KilledWriter
{
public:
    KilledWriter(const std::string &writerTest, std::chrono::nanoseconds oneWrite)
        : m_moments(oneWrite)
    {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        m_mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                         sizeof(LastReturned), nullptr);
        m_ready = ::CreateEventW(&inherited, FALSE, FALSE, nullptr);
        void *view = m_mapping ? ::MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LastReturned))
                               : nullptr;
        if (!view || !m_ready)
            throw std::runtime_error(windowsError("sharing with the writer"));
        m_lastReturned = new (view) LastReturned(0);

        // The writers' output goes to a file of its own, told only when a
        // writer fails: each one's start-up line would fill the test's output.
        wchar_t tempFolder[MAX_PATH + 1];
        wchar_t outputName[MAX_PATH];
        if (!::GetTempPathW(DWORD(std::size(tempFolder)), tempFolder)
            || !::GetTempFileNameW(tempFolder, L"qmw", 0, outputName))
            throw std::runtime_error(windowsError("GetTempFileNameW"));
        m_output = ::CreateFileW(outputName, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (m_output == INVALID_HANDLE_VALUE)
            throw std::runtime_error(windowsError("CreateFileW"));

        std::wstring program(MAX_PATH, L'\0');
        program.resize(::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())));
        m_commandLine = L'"' + program + L"\" --gtest_brief=1 --gtest_filter=" + std::wstring(writerTest.begin(),
                                                                                               writerTest.end());
    }
    ~KilledWriter()
    {
        for (const HANDLE process : m_killed)
            ::CloseHandle(process);
        ::CloseHandle(m_output);
        ::UnmapViewOfFile(m_lastReturned);
        ::CloseHandle(m_mapping);
        ::CloseHandle(m_ready);
    }
    KilledWriter(const KilledWriter &) = delete;
    KilledWriter &operator=(const KilledWriter &) = delete;

    // Starts a writer that goes on after the last write that returned, kills
    // it and returns its id once it is gone.
    DWORD runUntilKilled()
    {
        PROCESS_INFORMATION started{};
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = m_output;
        startup.hStdError = m_output;
        ::SetFilePointer(m_output, 0, nullptr, FILE_BEGIN);
        ::SetEndOfFile(m_output);
        const std::wstring handles = std::to_wstring(reinterpret_cast<std::uintptr_t>(m_mapping)) + L' '
            + std::to_wstring(reinterpret_cast<std::uintptr_t>(m_ready));
        ::SetEnvironmentVariableW(kWriterVariable, handles.c_str());
        // Under Wine a new process now and then dies while Wine sets it up,
        // before any code of ours runs, and CreateProcessW fails with
        // ERROR_INTERNAL_ERROR; such a writer is started again.
        DWORD error = ERROR_INTERNAL_ERROR;
        for (int attempt = 0; attempt < 3 && error == ERROR_INTERNAL_ERROR; ++attempt) {
            std::wstring commandLine = m_commandLine;
            error = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                     &startup, &started)
                ? ERROR_SUCCESS
                : ::GetLastError();
        }
        ::SetEnvironmentVariableW(kWriterVariable, nullptr);
        if (error != ERROR_SUCCESS)
            throw std::runtime_error("CreateProcessW failed, error " + std::to_string(error));
        ::CloseHandle(started.hThread);
        // Kept open until the test ends, so that no later writer gets the id
        // of one whose temporary file may still be there.
        m_killed.push_back(started.hProcess);

        const HANDLE either[] = {m_ready, started.hProcess};
        if (::WaitForMultipleObjects(2, either, FALSE, 60'000) != WAIT_OBJECT_0)
            throw std::runtime_error("the writer ended or hung before it began, exit code "
                                     + std::to_string(exitCode(started.hProcess)) + writerOutput());
        std::this_thread::sleep_for(m_moments.next());
        ::TerminateProcess(started.hProcess, kKilledExitCode);
        ::WaitForSingleObject(started.hProcess, INFINITE);
        if (const DWORD code = exitCode(started.hProcess); code != kKilledExitCode)
            throw std::runtime_error("the writer stopped by itself, exit code " + std::to_string(code)
                                     + writerOutput());
        return started.dwProcessId;
    }

    long lastReturned() const { return *m_lastReturned; }
    // The killed write had done its work but not yet returned.
    void countNextAsReturned() { ++*m_lastReturned; }
    std::string seedNote() const { return "random seed " + std::to_string(m_moments.seed()); }

private:
    std::string writerOutput() const
    {
        std::string output(64 * 1024, '\0');
        DWORD got = 0;
        ::SetFilePointer(m_output, 0, nullptr, FILE_BEGIN);
        ::ReadFile(m_output, output.data(), DWORD(output.size()), &got, nullptr);
        output.resize(got);
        return ", its output:\n" + output;
    }

    static DWORD exitCode(HANDLE process)
    {
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        return code;
    }

    KillMoments m_moments;
    HANDLE m_mapping = nullptr;
    HANDLE m_ready = nullptr;
    HANDLE m_output = INVALID_HANDLE_VALUE;
    LastReturned *m_lastReturned = nullptr;
    std::wstring m_commandLine;
    std::vector<HANDLE> m_killed;
};

// In the writer: does write k + 1 after write k until it is killed. Returns
// at once in any other run of the program.
void writeUntilKilled(const std::function<void(long)> &write)
{
    wchar_t handles[64];
    const DWORD length = ::GetEnvironmentVariableW(kWriterVariable, handles, DWORD(std::size(handles)));
    if (length == 0 || length >= std::size(handles))
        return;
    unsigned long long mapping = 0;
    unsigned long long ready = 0;
    ASSERT_EQ(std::swscanf(handles, L"%llu %llu", &mapping, &ready), 2);
    void *view = ::MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LastReturned));
    ASSERT_TRUE(view) << windowsError("MapViewOfFile");
    LastReturned &lastReturned = *static_cast<LastReturned *>(view);
    ::SetEvent(reinterpret_cast<HANDLE>(ready));
    for (long k = lastReturned + 1;; ++k) {
        write(k);
        lastReturned = k;
    }
}

// Makes a folder the process's current folder while it lives: the folder a
// workspace takes, and the one the writers start in.
class InFolder
{
public:
    explicit InFolder(const std::filesystem::path &folder)
        : m_before(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~InFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_before, ignored);
    }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    std::filesystem::path m_before;
};

// The temporary files in the folder by the file each one is to replace, and
// whether `writer` made it.
std::multimap<std::string, bool> temporaryFilesIn(const TestFolder &folder, DWORD writer)
{
    char mark[32];
    std::snprintf(mark, sizeof mark, ".~qm-%lx-", static_cast<unsigned long>(writer));
    std::multimap<std::string, bool> temporary;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = TestFolder::toUtf8(entry.path().filename());
        const std::size_t at = name.find(".~qm-");
        if (at != std::string::npos)
            temporary.emplace(name.substr(0, at), name.compare(at, std::strlen(mark), mark) == 0);
    }
    return temporary;
}

std::size_t madeByWriter(const std::multimap<std::string, bool> &temporary)
{
    return std::size_t(std::ranges::count(temporary, true, [](const auto &entry) { return entry.second; }));
}

// The file's bytes, read in one go: the check after each kill reads 10 MB.
std::string bytesOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(std::size_t(in.tellg()), '\0');
    in.seekg(0).read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// Save All of round k: text k % 3 in every section, about 2 MB each.
std::array<std::u16string, 3> saveAllTexts()
{
    return rotatingTexts(2'000'000);
}

// The sections bound in the current folder.
Workspace workspaceHere()
{
    Workspace workspace;
    workspace.takeWorkingFolder();
    for (std::size_t section = 0; section < kSectionCount; ++section)
        workspace.bind(section);
    return workspace;
}

void saveAll(Workspace &workspace, std::u16string_view text)
{
    for (std::size_t section = 0; section < kSectionCount; ++section)
        workspace.write(section, text);
}

// The writers of the kill tests below, run only as such: in any other run of
// the program they are done at once.
TEST(KilledWriter, SaveAll)
{
    const auto texts = saveAllTexts();
    Workspace workspace = workspaceHere();
    writeUntilKilled([&](long round) { saveAll(workspace, texts[std::size_t(round % 3)]); });
}

TEST(CrashSafety, SaveAllKilledAtAnyMomentLeavesEachFileOldOrNew)
{
    TestFolder folder;
    const InFolder inFolder(folder.path());
    const auto texts = saveAllTexts();
    std::array<std::string, 3> bytes;
    std::ranges::transform(texts, bytes.begin(), encodeSection);
    Workspace workspace = workspaceHere();
    KilledWriter writer("KilledWriter.SaveAll", durationOf([&] { saveAll(workspace, texts[0]); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidSave = 0;
    int roundDoneBeforeKill = 0;
    int twoRoundsOnDisk = 0;
    std::size_t mostLeftAtOnce = 0;
    LeftoverAges leftoverAges;
    for (int kill = 0; kill < kSaveAllKills; ++kill) {
        const long before = writer.lastReturned();
        const DWORD child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        std::size_t fromNext = 0;
        for (const Section &section : kSections) {
            const std::string onDisk = bytesOf(folder.path() / section.fileName);
            const bool isLast = onDisk == bytes[std::size_t(returned % 3)];
            const bool isNext = onDisk == bytes[std::size_t((returned + 1) % 3)];
            ASSERT_TRUE(isLast || isNext) << "kill " << kill << ": " << section.fileName << " holds "
                                          << onDisk.size() << " bytes that are neither round " << returned
                                          << "'s nor the next one's";
            fromNext += isNext;
        }
        // The killed round had saved every file but not yet returned.
        if (fromNext == kSectionCount)
            writer.countNextAsReturned();
        twoRoundsOnDisk += fromNext != 0 && fromNext != kSectionCount;
        roundDoneBeforeKill += writer.lastReturned() != before;

        // A killed save leaves its temporary file, newer than the file it was
        // to replace: the next round keeps it, the one after that removes it.
        const auto temporary = temporaryFilesIn(folder, child);
        ASSERT_LE(leftoverAges.oldest(folder.path(), writer.lastReturned()), 1) << "kill " << kill;
        killedMidSave += int(madeByWriter(temporary));
        mostLeftAtOnce = std::max(mostLeftAtOnce, temporary.size());
    }

    saveAll(workspace, texts[2]);
    saveAll(workspace, texts[1]);
    std::vector<std::string> names;
    for (const Section &section : kSections) {
        EXPECT_EQ(bytesOf(folder.path() / section.fileName), bytes[1]);
        names.emplace_back(section.fileName);
    }
    std::ranges::sort(names);
    std::string listing;
    for (const std::string &name : names)
        listing += name + ' ';
    EXPECT_EQ(folder.listing(), listing);
    std::cout << "[ figures  ] " << kSaveAllKills << " kills: " << killedMidSave << " in the middle of a save, "
              << roundDoneBeforeKill << " after a whole round, " << twoRoundsOnDisk
              << " between the files of a round, at most " << mostLeftAtOnce
              << " temporary files at once; bytes lost: 0\n";
}

TEST(KilledWriter, RecoveryCopies)
{
    CopyWrites copies(currentWorkingFolder());
    writeUntilKilled([&](long k) { copies.write(k); });
}

// A copy of unsaved edits is written as a save is: whatever moment the
// writer dies at, the copy that is read back is a whole one.
TEST(CrashSafety, ACopyKilledAtAnyMomentLeavesAWholeCopy)
{
    TestFolder folder;
    const InFolder inFolder(folder.path());
    CopyWrites copies(currentWorkingFolder());
    KilledWriter writer("KilledWriter.RecoveryCopies", durationOf([&] { copies.write(0); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidWrite = 0;
    int replacedBeforeKill = 0;
    for (int kill = 0; kill < kCopyKills; ++kill) {
        const long before = writer.lastReturned();
        const DWORD child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        const std::optional<long> writtenBy = copies.writtenBy(returned);
        ASSERT_TRUE(writtenBy) << "kill " << kill << ": the copy is not wholly that of write " << returned
                               << " nor of the one after it";
        if (*writtenBy != returned)
            writer.countNextAsReturned();
        replacedBeforeKill += writer.lastReturned() != before;

        const auto temporary = temporaryFilesIn(folder, child);
        ASSERT_LE(temporary.size(), 1u) << "kill " << kill;
        killedMidWrite += int(madeByWriter(temporary));
    }

    copies.write(writer.lastReturned() + 1);
    EXPECT_EQ(folder.listing(), copies.fileName() + " ");
    std::cout << "[ figures  ] " << kCopyKills << " kills: " << killedMidWrite << " in the middle of a write, "
              << replacedBeforeKill << " after the copy had been replaced at least once; copies lost: 0\n";
}

TEST(KilledWriter, LocalHistory)
{
    HistoryWrites history(currentWorkingFolder());
    writeUntilKilled([&](long k) { history.write(k); });
}

// The history's texts are written as a save writes, before the records that
// name them are appended; a prune rewrites the log as a save does before it
// removes texts. Whatever moment the writer dies at, every version listed
// reads back whole, and none that a returned write recorded is lost.
TEST(CrashSafety, AHistoryKilledAtAnyMomentStaysReadable)
{
    TestFolder folder;
    const InFolder inFolder(folder.path());
    HistoryWrites history(currentWorkingFolder());
    KilledWriter writer("KilledWriter.LocalHistory", durationOf([&] { history.write(0); }));
    SCOPED_TRACE(writer.seedNote());

    int killedMidWrite = 0;
    int recordedBeforeKill = 0;
    for (int kill = 0; kill < kHistoryKills; ++kill) {
        const long before = writer.lastReturned();
        const DWORD child = writer.runUntilKilled();

        const long returned = writer.lastReturned();
        const std::optional<long> newest = history.newestWrite(returned);
        ASSERT_TRUE(newest) << "kill " << kill << ": the history lost write " << returned
                            << " or a text, or lists a version that no write recorded";
        if (*newest != returned)
            writer.countNextAsReturned();
        recordedBeforeKill += writer.lastReturned() != before;
        killedMidWrite += madeByWriter(temporaryFilesIn(folder, child)) != 0;
    }

    // The next prune removes what the killed writers left.
    history.write(writer.lastReturned() + 1);
    LocalHistory last(nativeFileSystem(), currentWorkingFolder(), LocalHistory::Access::ReadWrite);
    last.load();
    history.prune(last);
    EXPECT_TRUE(temporaryFilesIn(folder, 0).empty());
    std::cout << "[ figures  ] " << kHistoryKills << " kills: " << killedMidWrite
              << " in the middle of writing a file, " << recordedBeforeKill
              << " after a version had been recorded; versions lost: 0\n";
}

} // namespace
