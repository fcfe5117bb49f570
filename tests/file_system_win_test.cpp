// What only Windows shows: the share modes of an open file, the attributes
// and creation time a save keeps, the names of its temporary files and
// folder names that differ only in case. Long paths and failed saves are
// covered for both systems in section_file_test.cpp and long_paths_test.cpp.

#include <gtest/gtest.h>

#include "win32_api.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <process.h>

#include "io_error.h"
#include "recovery_copies.h"
#include "section_file.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

constexpr int kSharingViolation = 32;
constexpr char kOldBytes[] = "old\r\n";

class WindowsFileTest : public ::testing::Test
{
protected:
    WindowsFileTest()
    {
        m_folder.write("crc.txt", kOldBytes);
        m_file.bind(m_folder.file("crc.txt"));
    }

    TestFolder m_folder;
    SectionFile m_file;
};

TEST_F(WindowsFileTest, ReadOfAFileOpenForWritingElsewhereIsASharingViolation)
{
    std::ofstream writer(m_folder.path() / "crc.txt", std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open());

    std::string bytes;
    try {
        m_file.read(bytes);
        FAIL() << "read succeeded";
    } catch (const IoError &error) {
        EXPECT_EQ(error.code(), kSharingViolation);
        EXPECT_STREQ(error.what(), "I/O error 32");
    }
    EXPECT_TRUE(bytes.empty());
}

TEST_F(WindowsFileTest, SaveRefusesAReadOnlyFileAndLeavesIt)
{
    namespace fs = std::filesystem;
    const fs::path path = m_folder.path() / "crc.txt";
    // Sets the read-only attribute; Wine keeps it even for root.
    fs::permissions(path, fs::perms::all, fs::perm_options::remove);

    try {
        m_file.write("new\r\n");
        ADD_FAILURE() << "save succeeded";
    } catch (const IoError &error) {
        EXPECT_EQ(error.code(), io_code::AccessDenied);
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(m_folder.read("crc.txt"), kOldBytes);
    EXPECT_EQ(m_folder.listing(), "crc.txt ");
    // A read-only file can't be removed with its folder.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

FILETIME creationTimeOf(const std::filesystem::path &file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

// The new file takes the place of the old one with what Windows keeps of a
// file besides its bytes: the attributes a save may set (read-only it
// refuses) and the creation time. Wine keeps the attributes, but no
// creation time of its own: it shows the time of the last change, and
// forgets what SetFileTime sets; there the creation time is left out.
TEST_F(WindowsFileTest, ASaveKeepsTheFilesAttributesAndCreationTime)
{
    const std::filesystem::path path = m_folder.path() / "crc.txt";
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), kKept));
    // 2001-01-01, well before the test ran.
    const FILETIME created{0xC89DC000, 0x01C07385};
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::SetFileTime(file, &created, nullptr, nullptr);
    ::CloseHandle(file);
    const FILETIME before = creationTimeOf(path);
    const bool keepsCreationTimes = ::CompareFileTime(&created, &before) == 0;

    for (const char *text : {"new\r\n", "newer\r\n"}) {
        m_file.write(text);
        EXPECT_EQ(m_folder.read("crc.txt"), text);
        EXPECT_EQ(::GetFileAttributesW(path.c_str()) & (kKept | FILE_ATTRIBUTE_READONLY), kKept);
        if (keepsCreationTimes) {
            const FILETIME after = creationTimeOf(path);
            EXPECT_EQ(::CompareFileTime(&created, &after), 0);
        }
    }
    EXPECT_EQ(m_folder.listing(), "crc.txt ");
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program that holds a file open, as `access` and `share` say, for
// a while or until it is destroyed, whichever comes first.
class FileHolder
{
public:
    FileHolder(const std::filesystem::path &file, DWORD access, DWORD share, std::chrono::milliseconds hold)
        : m_file(::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr))
        , m_letGo(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
        , m_holding([this, hold] {
            ::WaitForSingleObject(m_letGo, DWORD(hold.count()));
            ::CloseHandle(m_file);
        })
    {
    }
    ~FileHolder()
    {
        ::SetEvent(m_letGo);
        m_holding.join();
        ::CloseHandle(m_letGo);
    }
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;

    bool holds() const { return m_file != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_file;
    HANDLE m_letGo;
    std::thread m_holding;
};

// A reader that keeps others from writing the file (a .NET tool's plain read,
// a backup agent, a virus scanner) makes a save wait about a second before
// it fails; a save that fails so leaves the file and nothing beside it. Wine
// keeps to the share modes when a file is opened, and refuses to replace any
// file that is open, whatever it shares, with "access denied".
TEST(WindowsHeldFiles, ASaveWaitsForAReaderToLetGoForAboutASecond)
{
    using namespace std::chrono_literals;
    struct Holding
    {
        const char *name;
        DWORD access;
        DWORD share;
        // The save's error when the reader does not let go.
        int code;
    };
    const Holding holdings[] = {
        {"read", GENERIC_READ, FILE_SHARE_READ, kSharingViolation},
        {"read and delete", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, kSharingViolation},
        {"read and write", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, io_code::AccessDenied},
        {"attributes only", FILE_READ_ATTRIBUTES, 0, io_code::AccessDenied},
    };
    for (const Holding &holding : holdings) {
        for (const std::chrono::milliseconds hold : {300ms, 5000ms}) {
            SCOPED_TRACE(std::string(holding.name) + ", held " + std::to_string(hold.count()) + " ms");
            TestFolder folder;
            folder.write("crc.txt", kOldBytes);
            SectionFile file;
            file.bind(folder.file("crc.txt"));
            const FileHolder holder(folder.path() / "crc.txt", holding.access, holding.share, hold);
            ASSERT_TRUE(holder.holds());
            try {
                file.write("new\r\n");
                EXPECT_LT(hold, 1s) << "saved while held";
                EXPECT_EQ(folder.read("crc.txt"), "new\r\n");
            } catch (const IoError &error) {
                EXPECT_GT(hold, 1s) << "failed with " << error.what();
                EXPECT_EQ(error.code(), holding.code);
                EXPECT_EQ(error.what(), ioErrorMessage(holding.code));
                EXPECT_EQ(folder.read("crc.txt"), kOldBytes);
            }
            EXPECT_EQ(folder.listing(), "crc.txt ");
        }
    }
}

std::string hex(unsigned long value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// A process id that no running process has: ids stay far below it.
constexpr unsigned long kGoneProcess = 0x7ffffffc;

// All are older than the file, so none may hold a later text than it.
TEST(WindowsLeftovers, ASaveRemovesTheLeftoversOfWritersThatAreGone)
{
    TestFolder folder;
    folder.write("func.txt", "old\r\n");
    const std::string gone = hex(kGoneProcess);
    const std::string running = hex(static_cast<unsigned long>(_getpid()));
    struct Leftover
    {
        std::string name;
        bool kept;
    };
    const Leftover table[] = {
        {"func.txt.~qm-" + gone + "-5f3e01-0", false},
        {"func.txt.~qm-" + running + "-5f3e01-0", true},
        {"crc.txt.~qm-" + gone + "-5f3e01-0", true},
        {"func.txt.~qm-" + gone + "-notes", true},
        {"func.txt.~qm-" + gone + "-5f3e01-0-copy", true},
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
    EXPECT_EQ(folder.read("func.txt"), "new\r\n");
}

// Beside a file whose path is a few characters short of MAX_PATH, the
// leftovers' names pass it.
TEST(WindowsLeftovers, AreRemovedBesideFilesOfAnyPathLength)
{
    for (const std::size_t length : {250, 254, 255, 256, 257, 258, 259, 260, 300}) {
        TestFolder folder;
        const std::filesystem::path inner = folder.path() / std::string(length - folder.utf8().size() - 10, 'd');
        std::filesystem::create_directory(inner);
        const std::filesystem::path target = inner / "func.txt";
        ASSERT_EQ(TestFolder::toUtf8(target).size(), length);
        std::ofstream(target, std::ios::binary) << "old\r\n";
        const std::filesystem::path leftover = inner / ("func.txt.~qm-" + hex(kGoneProcess) + "-5f3e01-0");
        std::ofstream(leftover, std::ios::binary) << "left\r\n";
        std::filesystem::last_write_time(leftover, std::filesystem::last_write_time(target) - std::chrono::hours(1));

        SectionFile file;
        file.bind(TestFolder::toUtf8(target));
        file.write("new\r\n");
        EXPECT_FALSE(std::filesystem::exists(leftover)) << length << " characters";
    }
}

// Every spelling of a mission folder keeps its copies in one place.
TEST(WindowsMissionKey, IgnoresCaseAndSeparators)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "Mission");
    const std::string key = missionFolderKey(folder.file("Mission"));
    std::string upper = folder.utf8() + "\\MISSION";
    std::replace(upper.begin(), upper.end(), '\\', '/');
    EXPECT_EQ(missionFolderKey(upper), key);
    EXPECT_EQ(key.find('/'), std::string::npos) << key;
}

} // namespace
