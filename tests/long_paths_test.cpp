// A mission folder whose file paths pass MAX_PATH (260 characters), the
// limit of Windows' usual path form: its sections load and save, a leftover
// beside them is kept and named, and copies of its unsaved edits are kept.
// Elsewhere the limit is far away, and this passes as it does there.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "recovery_copies.h"
#include "section_file.h"
#include "sections.h"
#include "test_folder.h"
#include "working_folder.h"

using namespace quellmark;

namespace {

// A folder in `root` whose path is `length` characters long.
std::filesystem::path folderOfLength(const TestFolder &root, std::size_t length)
{
    std::filesystem::path folder = root.path();
    while (TestFolder::toUtf8(folder).size() < length) {
        // Names of 100 characters, and a last one of what is left.
        const std::size_t left = length - TestFolder::toUtf8(folder).size() - 1;
        folder /= std::string(left > 110 ? 100 : left, 'm');
    }
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(LongPaths, AMissionFolderOfAnyLengthLoadsSavesAndKeepsCopies)
{
    const std::string separator(pathSeparator());
    for (const std::size_t length : {240, 248, 250, 254, 258, 259, 260, 270, 300}) {
        SCOPED_TRACE(std::to_string(length) + " characters");
        TestFolder root;
        const std::filesystem::path mission = folderOfLength(root, length);
        const std::string missionPath = TestFolder::toUtf8(mission);
        ASSERT_EQ(missionPath.size(), length);
        for (const Section &section : kSections)
            std::ofstream(mission / section.fileName, std::ios::binary) << "old\r\n";
        // Newer than its file: it may hold a later text, and stays.
        const std::string leftover = goneWritersTemporary("crc.txt", 1);
        std::ofstream(mission / leftover, std::ios::binary) << "left\r\n";
        std::filesystem::last_write_time(mission / leftover, std::filesystem::last_write_time(mission / "crc.txt")
                                                                 + std::chrono::hours(1));

        for (const Section &section : kSections) {
            SectionFile file;
            file.bind(sectionPath(missionPath, section));
            std::string bytes;
            file.read(bytes);
            EXPECT_EQ(bytes, "old\r\n") << section.fileName;
            const std::vector<std::string> kept = file.write("new\r\n");
            const std::vector<std::string> expected
                = section.fileName == std::string_view("crc.txt")
                ? std::vector<std::string>{missionPath + separator + leftover}
                : std::vector<std::string>();
            EXPECT_EQ(kept, expected) << section.fileName;
            bytes.clear();
            file.read(bytes);
            EXPECT_EQ(bytes, "new\r\n") << section.fileName;
        }

        // The key is the folder's own path, however it is spelled.
        std::filesystem::create_directory(mission / "sub");
        const std::string key = missionFolderKey(missionPath);
        EXPECT_EQ(missionFolderKey(missionPath + separator + "sub" + separator + ".."), key);
        const std::string copiesFolder = recoveryFolderOf(root.utf8(), key);
        std::filesystem::create_directory(std::u8string(copiesFolder.begin(), copiesFolder.end()));
        RecoveryCopies copies(nativeFileSystem(), copiesFolder);
        const RecoveryCopyInfo info{missionPath, key, "crc.txt", std::nullopt, 1};
        copies.write(0, info, u"edited\n");
        const std::optional<RecoveryCopy> copy = copies.read(0, key);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->info, info);
        EXPECT_EQ(copy->text, u"edited\n");
    }
}

} // namespace
