#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "io_error.h"
#include "forwarding_file_system.h"
#include "section_file.h"
#include "test_folder.h"
#include "working_folder.h"

using namespace quellmark;

namespace {

int ioCode(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const IoError &error) {
        return error.code();
    }
    return 0;
}

TEST(SectionFile, UnboundFailsWith102)
{
    const SectionFile file;
    std::string bytes;
    EXPECT_EQ(ioCode([&] { file.read(bytes); }), 102);
    EXPECT_EQ(ioCode([&] { file.write("x"); }), 102);
}

TEST(SectionFile, MissingFileFolderAndFolderInPlace)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "crc.txt");
    const std::string separator(pathSeparator());
    struct Case
    {
        std::string path;
        int readCode;
        int writeCode;
    };
    const Case table[] = {
        {folder.utf8() + separator + "flgs.txt", 2, 0},
        {folder.utf8() + separator + "gone" + separator + "flgs.txt", 3, 3},
        {folder.utf8() + separator + "crc.txt", 5, 5},
    };
    for (const Case &c : table) {
        SectionFile file;
        file.bind(c.path);
        std::string bytes;
        EXPECT_EQ(ioCode([&] { file.read(bytes); }), c.readCode) << c.path;
        EXPECT_EQ(ioCode([&] { file.write("new\r\n"); }), c.writeCode) << c.path;
    }
    EXPECT_EQ(folder.read("flgs.txt"), "new\r\n");
    EXPECT_EQ(folder.listing(), "crc.txt flgs.txt ");
}

TEST(SectionFile, SaveReplacesTheWholeFileAndLeavesNothingBeside)
{
    TestFolder folder;
    folder.write("func.txt", "a much longer old text\r\n");
    SectionFile file;
    file.bind(folder.file("func.txt"));
    file.write("new\r\n");
    EXPECT_EQ(folder.read("func.txt"), "new\r\n");
    file.write("");
    EXPECT_EQ(folder.read("func.txt"), "");
    EXPECT_EQ(folder.listing(), "func.txt ");

    std::string bytes = "kept";
    folder.write("func.txt", "back\r\n");
    file.read(bytes);
    EXPECT_EQ(bytes, "keptback\r\n");
}

TEST(SectionFile, PathsBeyond260CharactersWork)
{
    TestFolder folder;
    std::filesystem::path deep = folder.path();
    while (TestFolder::toUtf8(deep).size() < 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    SectionFile file;
    file.bind(TestFolder::toUtf8(deep) + std::string(pathSeparator()) + "start.txt");
    file.write("deep\r\n");
    std::string bytes;
    file.read(bytes);
    EXPECT_EQ(bytes, "deep\r\n");
}

// Passes everything to the real backend but fails one step of a save.
class FailingFileSystem final : public ForwardingFileSystem
{
public:
    enum class Step { None, Write, Sync, Close, Replace };
    static constexpr int kInjectedCode = 28;

    explicit FailingFileSystem(Step failing) : m_failing(failing) {}

    void write(Handle file, std::string_view bytes) override
    {
        if (m_failing == Step::Write) {
            // Part of the text reaches the disk before it fills up.
            ForwardingFileSystem::write(file, bytes.substr(0, bytes.size() / 2));
            fail();
        }
        ForwardingFileSystem::write(file, bytes);
    }
    void sync(Handle file) override { failAt(Step::Sync), ForwardingFileSystem::sync(file); }
    void close(Handle file) override
    {
        ForwardingFileSystem::close(file);
        failAt(Step::Close);
    }
    void replace(const std::string &from, const std::string &to) override
    {
        failAt(Step::Replace);
        ForwardingFileSystem::replace(from, to);
    }

private:
    void failAt(Step step) const
    {
        if (step == m_failing)
            fail();
    }
    [[noreturn]] static void fail() { throw IoError::system(kInjectedCode); }

    Step m_failing;
};

TEST(SectionFile, AFailedSaveKeepsTheOldBytesAndLeavesNoTemporaryFile)
{
    using Step = FailingFileSystem::Step;
    for (const Step step : {Step::Write, Step::Sync, Step::Close, Step::Replace}) {
        TestFolder folder;
        folder.write("start.txt", "old\r\n");
        FailingFileSystem fs(step);
        SectionFile file(fs);
        file.bind(folder.file("start.txt"));
        EXPECT_EQ(ioCode([&] { file.write(std::string(100000, 'n') + "\r\n"); }),
                  FailingFileSystem::kInjectedCode);
        EXPECT_EQ(folder.read("start.txt"), "old\r\n");
        EXPECT_EQ(folder.listing(), "start.txt ");
        // The next save on the same binding goes through normally.
        SectionFile again;
        again.bind(folder.file("start.txt"));
        again.write("new\r\n");
        EXPECT_EQ(folder.read("start.txt"), "new\r\n");
    }
}

} // namespace
