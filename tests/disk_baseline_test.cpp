#include <gtest/gtest.h>

#include <filesystem>

#include "disk_baseline.h"
#include "forwarding_file_system.h"
#include "test_folder.h"
#include "working_folder.h"
#include "workspace.h"

using namespace quellmark;

namespace {

TEST(ContentDigest, TellsApartEveryOneByteChangeAndEveryLength)
{
    for (std::size_t size = 0; size <= 70; ++size) {
        const std::string bytes(size, 'a');
        EXPECT_EQ(digestOf(bytes), digestOf(std::string(bytes))) << size;
        EXPECT_NE(digestOf(bytes), digestOf(bytes + 'a')) << size;
        for (std::size_t at = 0; at < size; ++at) {
            std::string changed = bytes;
            changed[at] = 'b';
            EXPECT_NE(digestOf(changed), digestOf(bytes)) << size << " at " << at;
        }
    }
    EXPECT_NE(digestOf(std::string(64, '\0')).hash, digestOf(std::string(64, '\x01')).hash);
}

TEST(DiskBaseline, OnlyUnseenContentIsAnOutsideChange)
{
    const ContentDigest loaded = digestOf("loaded\r\n");
    const ContentDigest other = digestOf("other\r\n");
    const ContentDigest kept = digestOf("kept\r\n");

    DiskBaseline baseline;
    EXPECT_FALSE(baseline.isOutsideChange(other)) << "nothing to compare with";
    baseline.record(loaded);
    EXPECT_FALSE(baseline.isOutsideChange(loaded));
    EXPECT_TRUE(baseline.isOutsideChange(other));
    baseline.keepEditsOver(kept);
    EXPECT_FALSE(baseline.isOutsideChange(kept));
    EXPECT_TRUE(baseline.isOutsideChange(other));
    baseline.record(other);
    EXPECT_TRUE(baseline.isOutsideChange(kept)) << "a save or load ends what was kept";
    baseline.recordUnseen();
    EXPECT_TRUE(baseline.isOutsideChange(loaded)) << "a failed read saw nothing";
    EXPECT_TRUE(baseline.isOutsideChange(digestOf(""))) << "not even an empty file";
}

class SectionFileLook : public ::testing::Test
{
protected:
    SectionFileLook()
    {
        folder.write("func.txt", "old\r\n");
        baseline.record(digestOf("old\r\n"));
    }

    DiskLook look(const std::optional<FileIdentity> &lastSeen, const std::optional<FileIdentity> &settling,
                  bool readAnyway = false)
    {
        return lookAtSectionFile(nativeFileSystem(), folder.utf8(), path(), baseline, lastSeen, settling,
                                 readAnyway);
    }
    std::string path() const { return folder.file("func.txt"); }

    TestFolder folder;
    DiskBaseline baseline;
};

TEST_F(SectionFileLook, ReadsOnlyAFileThatStandsStill)
{
    const std::optional<FileIdentity> before = glanceAtFile(path());
    EXPECT_EQ(look(before, {}).found, DiskLook::Found::Untouched);
    EXPECT_EQ(look(before, {}, true).found, DiskLook::Found::Same);

    folder.write("func.txt", "new text\r\n");
    const DiskLook moving = look(before, {});
    EXPECT_EQ(moving.found, DiskLook::Found::Moving);
    const DiskLook still = look(before, moving.identity);
    ASSERT_EQ(still.found, DiskLook::Found::Changed);
    EXPECT_EQ(still.text.text(), u"new text\n");
    EXPECT_EQ(still.digest, digestOf("new text\r\n"));

    // The same identity is not read again unless a notification asks.
    EXPECT_EQ(look(still.identity, {}).found, DiskLook::Found::Untouched);
    EXPECT_EQ(look(still.identity, {}, true).found, DiskLook::Found::Changed);
    baseline.keepEditsOver(still.digest);
    EXPECT_EQ(look(still.identity, {}, true).found, DiskLook::Found::Same);
}

TEST_F(SectionFileLook, TellsAMissingFileFromAMissingFolder)
{
    std::filesystem::remove(path());
    DiskLook missing = look({}, {});
    EXPECT_EQ(missing.found, DiskLook::Found::Missing);
    EXPECT_FALSE(missing.folderMissing);

    const std::string folderPath = folder.utf8();
    const std::filesystem::path moved = folder.path().string() + "-moved";
    std::filesystem::rename(folder.path(), moved);
    missing = look({}, {});
    std::filesystem::rename(moved, folder.path());
    EXPECT_EQ(missing.found, DiskLook::Found::Missing);
    EXPECT_TRUE(missing.folderMissing);
}

// Reads as the system does, but a look before a save fails part-way once asked to.
class PeekFailingFileSystem final : public ForwardingFileSystem
{
public:
    static constexpr int kInjectedCode = 23;
    bool failPeeks = false;

    void peekFile(const std::string &path, std::string &bytes) override
    {
        ForwardingFileSystem::peekFile(path, bytes);
        if (failPeeks) {
            bytes.resize(bytes.size() / 2);
            throw IoError::system(kInjectedCode);
        }
    }
};

// A workspace in `folder` with crc.txt read.
void openCrc(Workspace &workspace, const TestFolder &folder)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    workspace.takeWorkingFolder();
    std::filesystem::current_path(previous);
    workspace.bind(0);
    workspace.read(0);
}

TEST(Workspace, AsksToOverwriteOnlyBytesItNeverSaw)
{
    TestFolder folder;
    folder.write("crc.txt", "loaded\r\n");
    Workspace workspace;
    openCrc(workspace, folder);

    const std::u16string edited = u"edited\n";
    bool textAsked = false;
    const auto overwrites = [&] {
        textAsked = false;
        return workspace
            .outsideChangeToOverwrite(0,
                                      [&] {
                                          textAsked = true;
                                          return std::u16string_view(edited);
                                      })
            .has_value();
    };
    EXPECT_FALSE(overwrites());
    EXPECT_FALSE(textAsked) << "an unchanged file needs no encoding";

    struct Case
    {
        const char *onDisk;  // nullptr: deleted
        bool overwrites;
    };
    const Case table[] = {
        {"loaded\r\n", false},
        {"changed by another program\r\n", true},
        {"edited\r\n", false},
        {nullptr, false},
    };
    for (const Case &c : table) {
        if (c.onDisk)
            folder.write("crc.txt", c.onDisk);
        else
            std::filesystem::remove(folder.path() / "crc.txt");
        EXPECT_EQ(overwrites(), c.overwrites) << (c.onDisk ? c.onDisk : "deleted");
    }

    folder.write("crc.txt", "changed by another program\r\n");
    workspace.keepEditsOver(0, digestOf("changed by another program\r\n"));
    EXPECT_FALSE(overwrites()) << "kept over";
    workspace.write(0, edited);
    folder.write("crc.txt", "changed by another program\r\n");
    EXPECT_EQ(workspace.outsideChangeToOverwrite(0, [&] { return std::u16string_view(edited); }),
              digestOf("changed by another program\r\n"))
        << "a save ends what was kept";

    // A file that could not be read at first is news once it can be.
    std::filesystem::remove(folder.path() / "crc.txt");
    EXPECT_THROW(workspace.read(0), SectionReadError);
    folder.write("crc.txt", "");
    EXPECT_TRUE(overwrites());
}

// A save compares before it writes: a file it could not read to the end may
// hold anything, and is not written over as if unchanged.
TEST(Workspace, AFailedReadBeforeASaveIsNoAnswer)
{
    TestFolder folder;
    folder.write("crc.txt", "loaded\r\n");
    PeekFailingFileSystem fs;
    Workspace workspace(fs);
    openCrc(workspace, folder);
    folder.write("crc.txt", "changed by another program\r\n");
    fs.failPeeks = true;
    const auto editorText = [] { return std::u16string_view(u"edited\n"); };
    try {
        workspace.outsideChangeToOverwrite(0, editorText);
        FAIL() << "the failed read was taken as no change";
    } catch (const IoError &error) {
        EXPECT_EQ(error.code(), PeekFailingFileSystem::kInjectedCode);
    }
    EXPECT_FALSE(workspace.holdsUnseenContent(0)) << "nothing half read is taken";
    std::filesystem::remove(folder.path() / "crc.txt");
    EXPECT_FALSE(workspace.outsideChangeToOverwrite(0, editorText)) << "a missing file holds nothing to lose";
}

// The bytes read whole and the bytes written reach the observer exactly; a
// read again for Revert only when another program wrote them.
TEST(Workspace, HandsTheBytesItReadAndWroteToItsObserver)
{
    TestFolder folder;
    folder.write("crc.txt", "loaded\r\n\x1a");
    Workspace workspace;
    std::vector<std::pair<Workspace::Content, std::string>> seen;
    workspace.setContentObserver([&](std::size_t index, Workspace::Content content, std::string bytes) {
        EXPECT_EQ(index, 0u);
        seen.emplace_back(content, std::move(bytes));
    });
    openCrc(workspace, folder);
    workspace.write(0, u"saved\n");
    workspace.reread(0);
    folder.write("crc.txt", "outside\r\n");
    workspace.reread(0);
    workspace.reread(0);
    const std::vector<std::pair<Workspace::Content, std::string>> expected{
        {Workspace::Content::Read, "loaded\r\n\x1a"},
        {Workspace::Content::Written, "saved\r\n"},
        {Workspace::Content::Reread, "outside\r\n"}};
    EXPECT_EQ(seen, expected);
}

} // namespace
