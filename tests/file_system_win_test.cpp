// What only Windows shows: the share modes of an open file, the read-only
// attribute, the names of its temporary files and folder names that differ
// only in case. Long paths and failed
// saves are covered for both systems in section_file_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string hex(unsigned long value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// A process id that no running process has: ids stay far below it.
constexpr unsigned long kGoneProcess = 0x7ffffffc;

TEST(WindowsLeftovers, ASaveRemovesTheLeftoversOfWritersThatAreGone)
{
    TestFolder folder;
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
    for (const Leftover &leftover : table)
        folder.write(leftover.name, "left\r\n");
    SectionFile file;
    file.bind(folder.file("func.txt"));
    file.write("new\r\n");
    for (const Leftover &leftover : table)
        EXPECT_EQ(std::filesystem::exists(folder.path() / leftover.name), leftover.kept) << leftover.name;
    EXPECT_EQ(folder.read("func.txt"), "new\r\n");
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
