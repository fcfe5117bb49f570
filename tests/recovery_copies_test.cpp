#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "recovery_copies.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

const RecoveryCopyInfo kInfo{"/missions/one", "/missions/one", "func.txt", ContentDigest{12, 0x0123456789abcdefULL},
                             1'797'000'000};

TEST(RecoveryCopy, KeepsEveryUnitOfTheTextAndEveryHeaderByte)
{
    struct Case
    {
        const char *what;
        std::u16string text;
        RecoveryCopyInfo info;
    };
    RecoveryCopyInfo oddFolder = kInfo;
    oddFolder.missionFolder = "/missions/100%\n\x01 \xc3\xa9t\xc3\xa9";
    oddFolder.startedFrom.reset();
    RecoveryCopyInfo dropped = kInfo;
    dropped.dropped = true;
    const Case cases[] = {
        {"empty", u"", kInfo},
        {"lines", u"one\r\ntwo\nthree\rfour\r\n", kInfo},
        {"a NUL and controls", std::u16string(u"a\0b\x1f\x7f", 5), kInfo},
        {"outside the format's characters", u"\u00e9\u20ac\u4e2d\U0001F600", kInfo},
        {"lone surrogates", std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00), char16_t(0xDBFF)}, kInfo},
        {"a folder with a line break and an unknown start", u"text", oddFolder},
        {"edits the author dropped", u"dropped", dropped},
    };
    for (const Case &c : cases) {
        const auto copy = decodeRecoveryCopy(encodeRecoveryCopy(c.info, c.text));
        ASSERT_TRUE(copy) << c.what;
        EXPECT_EQ(copy->info, c.info) << c.what;
        EXPECT_TRUE(copy->text == c.text) << c.what;
    }
}

TEST(RecoveryCopy, OnlyAWholeCopyIsRead)
{
    const std::string whole = encodeRecoveryCopy(kInfo, u"line one\r\nline \u00e9\r\n");
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(decodeRecoveryCopy(whole.substr(0, size))) << "cut to " << size;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string damaged = whole;
        damaged[at] ^= 0x04;
        EXPECT_FALSE(decodeRecoveryCopy(damaged)) << "changed at " << at;
    }
    EXPECT_FALSE(decodeRecoveryCopy(whole + "x"));
}

TEST(RecoveryCopies, AreWrittenReadAndRemovedPerSectionOfOneMission)
{
    TestFolder data;
    const std::string key = missionFolderKey(data.utf8());
    RecoveryCopies copies(nativeFileSystem(), data.utf8());
    RecoveryCopyInfo info = kInfo;
    info.folderKey = key;
    info.fileName = "SECTOR.txt";
    copies.write(4, info, u"first");
    copies.write(4, info, u"second");
    const auto copy = copies.read(4, key);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->text == u"second");
    EXPECT_EQ(data.listing(), "SECTOR.txt.recovery ");

    EXPECT_FALSE(copies.read(4, key + "x")) << "another mission's copy";
    EXPECT_FALSE(copies.read(0, key)) << "no copy";
    std::filesystem::copy_file(data.path() / "SECTOR.txt.recovery", data.path() / "crc.txt.recovery");
    EXPECT_FALSE(copies.read(0, key)) << "another section's copy";

    copies.remove(4);
    EXPECT_FALSE(copies.read(4, key));
    copies.remove(4);
}

// Copies of one section from different runs keep slots of their own; a file
// that is no whole copy still takes its slot.
TEST(RecoveryCopies, OfOneSectionSitSideBySideInSlots)
{
    TestFolder data;
    const std::string key = missionFolderKey(data.utf8());
    RecoveryCopies copies(nativeFileSystem(), data.file("recovery"));
    EXPECT_EQ(copies.freeSlot(2), 1u) << "no folder yet";
    EXPECT_FALSE(copies.newest(2, key));
    std::filesystem::create_directory(data.path() / "recovery");

    RecoveryCopyInfo info = kInfo;
    info.folderKey = key;
    info.savedAt = 200;
    copies.write(2, info, u"later", 2);
    info.savedAt = 100;
    copies.write(2, info, u"earlier");
    info.fileName = "SECTOR.txt";
    copies.write(4, info, u"another section", 3);
    for (const char *unrelated : {"func.txt.02.recovery", "func.txt.1.recovery", "func.txt.x.recovery",
                                  "func.txt.99999999999.recovery", "func.txt.3.recovery.~qm-1-a8Xk2Q", "func.txt.3"})
        data.write("recovery/" + std::string(unrelated), "");
    EXPECT_EQ(copies.slotsOf(2), std::vector<unsigned>({1, 2}));
    EXPECT_EQ(copies.freeSlot(2), 3u);
    data.write("recovery/func.txt.3.recovery", "Quellmark recovery copy 2\n");
    EXPECT_EQ(copies.freeSlot(2), 4u);
    EXPECT_EQ(copies.freeSlot(4), 1u);

    auto newest = copies.newest(2, key);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->slot, 2u);
    EXPECT_TRUE(newest->copy.text == u"later");
    copies.remove(2, 2);
    newest = copies.newest(2, key);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->slot, 1u);
    EXPECT_EQ(copies.freeSlot(2), 2u);
    EXPECT_FALSE(copies.newest(2, key + "x"));
}

TEST(RecoveryCopies, EachMissionFolderHasItsOwnRecoveryFolder)
{
    TestFolder mission;
    std::filesystem::create_directory(mission.path() / "Mission 7");
    const std::string folder = mission.file("Mission 7");
    const std::string key = missionFolderKey(folder);
    EXPECT_EQ(missionFolderKey(folder + "/"), key);
    EXPECT_EQ(missionFolderKey(mission.utf8() + "/./Mission 7"), key);
    EXPECT_NE(missionFolderKey(mission.utf8()), key);

    const std::string recovery = recoveryFolderOf("/data", key);
    EXPECT_TRUE(recovery.starts_with("/data")) << recovery;
    std::string lowered = recovery;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) { return char(std::tolower(c)); });
    EXPECT_NE(lowered.find("mission_7-"), std::string::npos) << "the folder's name, readable: " << recovery;
    EXPECT_EQ(recoveryFolderOf("/data", key), recovery);
    EXPECT_NE(recoveryFolderOf("/data", key + "8"), recovery);
}

} // namespace
