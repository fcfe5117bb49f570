#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "file_system.h"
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

// What the program keeps for the author in the data folder is theirs alone
// whatever the umask; a new section file gets the mode the umask gives it.
TEST(PosixFiles, TheAuthorsDataIsTheirsAloneWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        SCOPED_TRACE(mask);
        TestFolder folder;
        const ScopedUmask umask(mask);
        FileSystem &fs = privateFileSystem();
        const std::string history = folder.file("data/Quellmark/history");
        fs.createFolders(history);
        saveFileSafely(fs, history + "/a.text", "old text");
        fs.close(fs.openToAppend(history + "/versions.log"));
        saveFileSafely(nativeFileSystem(), folder.file("crc.txt"), "section\r\n");

        for (const char *name : {"data", "data/Quellmark", "data/Quellmark/history"})
            EXPECT_EQ(modeOf(folder.file(name)), 0700u) << name;
        EXPECT_EQ(modeOf(history + "/a.text"), 0600u);
        EXPECT_EQ(modeOf(history + "/versions.log"), 0600u);
        EXPECT_EQ(modeOf(folder.file("crc.txt")), 0666u & ~mask);
    }
}

// Left readable to others by an earlier version: the folder the data is kept
// in, and the files written again, become the author's alone; the folders
// above it are not the program's to change.
TEST(PosixFiles, TheAuthorsDataLeftReadableBecomesTheirsAlone)
{
    TestFolder folder;
    const std::string history = folder.file("history");
    std::filesystem::create_directory(history);
    folder.write("history/versions.log", "record\n");
    folder.write("history/copy", "old copy");
    ::chmod(folder.utf8().c_str(), 0755);
    ::chmod(history.c_str(), 0755);
    ::chmod((history + "/versions.log").c_str(), 0644);
    ::chmod((history + "/copy").c_str(), 0644);

    FileSystem &fs = privateFileSystem();
    fs.createFolders(history);
    fs.close(fs.openToAppend(history + "/versions.log"));
    saveFileSafely(fs, history + "/copy", "new copy");

    EXPECT_EQ(modeOf(folder.utf8()), 0755u);
    EXPECT_EQ(modeOf(history), 0700u);
    EXPECT_EQ(modeOf(history + "/versions.log"), 0600u);
    EXPECT_EQ(modeOf(history + "/copy"), 0600u);
    EXPECT_EQ(folder.read("history/versions.log"), "record\n");
}

// A file in the way of a folder is refused, as the native backend refuses it.
TEST(PosixFiles, AFileWhereTheAuthorsFolderGoesIsRefused)
{
    TestFolder folder;
    folder.write("data", "not a folder");
    for (const char *path : {"data", "data/history"}) {
        try {
            privateFileSystem().createFolders(folder.file(path));
            ADD_FAILURE() << path << " was made";
        } catch (const IoError &error) {
            EXPECT_EQ(error.code(), io_code::PathNotFound) << path;
        }
    }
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
