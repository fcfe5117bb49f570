// The move's way across file systems, on any machine: a file system whose
// rename refuses to cross devices, as it does between two mounts or drives.

#include <gtest/gtest.h>

#include "compiler_stand_in.h"
#include "io_error.h"
#include "move_file.h"

using namespace quellmark;

namespace {

class OtherDeviceFileSystem final : public FileSystem
{
public:
    explicit OtherDeviceFileSystem(std::string movedFile, bool failWrites = false)
        : m_movedFile(std::move(movedFile))
        , m_failWrites(failWrites)
    {
    }

    void readFile(const std::string &path, std::string &bytes) override
    {
        m_native.readFile(path, bytes);
    }
    std::string saveTarget(const std::string &path) override { return m_native.saveTarget(path); }
    std::vector<Leftover> leftoversOf(const std::string &target) override { return m_native.leftoversOf(target); }
    Handle createTempBeside(const std::string &target, std::string &tempPath) override
    {
        return m_native.createTempBeside(target, tempPath);
    }
    Handle openToAppend(const std::string &path) override { return m_native.openToAppend(path); }
    void write(Handle file, std::string_view bytes) override
    {
        if (m_failWrites)
            throw IoError(101);
        m_native.write(file, bytes);
    }
    void sync(Handle file) override { m_native.sync(file); }
    void close(Handle file) override { m_native.close(file); }
    void replace(const std::string &from, const std::string &to) override
    {
        if (from == m_movedFile)
            throw IoError::system(crossDeviceErrorCode());
        m_native.replace(from, to);
    }
    void removeQuietly(const std::string &path) noexcept override { m_native.removeQuietly(path); }

private:
    FileSystem &m_native = nativeFileSystem();
    std::string m_movedFile;
    bool m_failWrites;
};

class MoveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_from.write("s0.mis", "mission\r\n");
        m_to.write("old.mis", "old\r\n");
    }

    TestFolder m_from;
    TestFolder m_to;
};

TEST_F(MoveFileTest, CrossingDevicesCopiesReplacesAndRemovesTheSource)
{
    OtherDeviceFileSystem otherDevice(m_from.file("s0.mis"));
    for (const char *name : {"new.mis", "old.mis"}) {
        SCOPED_TRACE(name);
        m_from.write("s0.mis", "mission\r\n");
        moveFile(otherDevice, m_from.file("s0.mis"), m_to.file(name));
        EXPECT_EQ(m_to.read(name), "mission\r\n");
        EXPECT_EQ(m_from.listing(), "");
    }
    EXPECT_EQ(m_to.listing(), "new.mis old.mis ");
}

TEST_F(MoveFileTest, FailedCopyLeavesSourceAndDestination)
{
    OtherDeviceFileSystem fullDisk(m_from.file("s0.mis"), true);
    EXPECT_THROW(moveFile(fullDisk, m_from.file("s0.mis"), m_to.file("old.mis")), IoError);
    EXPECT_EQ(m_from.read("s0.mis"), "mission\r\n");
    EXPECT_EQ(m_to.read("old.mis"), "old\r\n");
    EXPECT_EQ(m_to.listing(), "old.mis ");
}

} // namespace
