#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "io_error.h"
#include "posix_fixtures.h"
#include "section_file.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

int saveCode(const std::string &path, const std::string &bytes)
{
    SectionFile file;
    file.bind(path);
    try {
        file.write(bytes);
    } catch (const IoError &error) {
        return error.code();
    }
    return 0;
}

int readCode(const std::string &path)
{
    SectionFile file;
    file.bind(path);
    std::string bytes;
    try {
        file.read(bytes);
    } catch (const IoError &error) {
        return error.code();
    }
    return 0;
}

TEST(PosixFiles, AnUnwritableFileIsRefusedAndLeftAsItWas)
{
    TestFolder folder;
    folder.write("crc.txt", "old\r\n");
    const std::string path = folder.file("crc.txt");
    if (const std::string why = makeUnwritable(path); !why.empty())
        GTEST_SKIP() << "read-only case not run: " << why;
    const int code = saveCode(path, "new\r\n");
    makeWritable(path);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(folder.read("crc.txt"), "old\r\n");
    EXPECT_EQ(folder.listing(), "crc.txt ");
}

TEST(PosixFiles, ALinkIsWrittenThroughAndStaysALink)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "elsewhere");
    folder.write("elsewhere/real.txt", "old\r\n");
    std::filesystem::create_symlink("elsewhere/real.txt", folder.path() / "flgs.txt");
    // A dangling link: the save creates the file it points to.
    std::filesystem::create_symlink("elsewhere/later.txt", folder.path() / "func.txt");

    EXPECT_EQ(saveCode(folder.file("flgs.txt"), "new\r\n"), 0);
    EXPECT_EQ(saveCode(folder.file("func.txt"), "made\r\n"), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "flgs.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "func.txt"));
    EXPECT_EQ(folder.read("elsewhere/real.txt"), "new\r\n");
    EXPECT_EQ(folder.read("elsewhere/later.txt"), "made\r\n");
    EXPECT_EQ(folder.listing(), "elsewhere flgs.txt func.txt ");
}

TEST(PosixFiles, SavingKeepsTheFilesPermissions)
{
    TestFolder folder;
    folder.write("start.txt", "old\r\n");
    const std::string path = folder.file("start.txt");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(saveCode(path, "new\r\n"), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Saves `path` as the user `user` with the groups `groups` (the first its
// own) in a process of its own; the save's error code, 0 for none.
int saveCodeAs(uid_t user, const std::vector<gid_t> &groups, const std::string &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 || ::setuid(user) != 0)
            ::_exit(255);
        ::_exit(saveCode(path, "new\r\n"));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The new file has the owner and group of the one it replaces, as far as
// the user who saves may give them: one who may only replace another's
// file saves it as their own, with its group when they belong to it.
TEST(PosixFiles, SavingKeepsTheFilesOwnerAndGroupAsFarAsTheUserMay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "owner case not run: files of other owners can only be made by root";
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    constexpr uid_t kSaver = 4323;
    struct Case
    {
        const char *name;
        mode_t mode;
        // Who saves: root, or kSaver in these groups.
        std::vector<gid_t> saversGroups;
        uid_t ownerAfter;
        gid_t groupAfter;
    };
    const Case table[] = {
        {"crc.txt", 0640, {}, kOwner, kGroup},
        {"flgs.txt", 0660, {kSaver, kGroup}, kSaver, kGroup},
        {"func.txt", 0666, {kSaver}, kSaver, kSaver},
    };
    TestFolder folder;
    ::chmod(folder.utf8().c_str(), 0777);
    for (const Case &c : table) {
        folder.write(c.name, "old\r\n");
        const std::string path = folder.file(c.name);
        ASSERT_EQ(::chown(path.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const int code = c.saversGroups.empty() ? saveCode(path, "new\r\n") : saveCodeAs(kSaver, c.saversGroups, path);
        ASSERT_EQ(code, 0) << c.name;
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(folder.read(c.name), "new\r\n") << c.name;
        EXPECT_EQ(st.st_uid, c.ownerAfter) << c.name;
        EXPECT_EQ(st.st_gid, c.groupAfter) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    }
    EXPECT_EQ(folder.listing(), "crc.txt flgs.txt func.txt ");
}

TEST(PosixFiles, PipesAndDevicesAreRefusedWithoutBlocking)
{
    TestFolder folder;
    const std::string pipe = folder.file("SECTOR.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(readCode(pipe), 5);
    EXPECT_EQ(saveCode(pipe, "x\r\n"), 5);
    EXPECT_EQ(readCode("/dev/null"), 5);
    EXPECT_EQ(folder.listing(), "SECTOR.txt ");
}

TEST(PosixFiles, AFullDiskKeepsTheOldFileAndAfterSpaceIsFreedSavingWorks)
{
    TestFolder folder;
    SmallTmpfs disk(folder.utf8(), "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "disk-full case not run: mounting a tmpfs is not allowed here";
    folder.write("crc.txt", "old\r\n");
    folder.write("ballast", std::string(40 * 1024, 'b'));

    const int code = saveCode(folder.file("crc.txt"), std::string(40 * 1024, 'n'));
    EXPECT_EQ(code, ENOSPC);
    EXPECT_EQ(folder.read("crc.txt"), "old\r\n");
    EXPECT_EQ(folder.listing(), "ballast crc.txt ");

    std::filesystem::remove(folder.path() / "ballast");
    EXPECT_EQ(saveCode(folder.file("crc.txt"), std::string(40 * 1024, 'n')), 0);
    EXPECT_EQ(folder.read("crc.txt").size(), 40u * 1024);
}

} // namespace
