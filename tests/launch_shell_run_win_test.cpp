// Shell-run on Windows: the fields ShellExecuteExW gets for a request, then
// a real batch file run by the system's cmd and waited for.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell_execute_win.h"
#include "shell_run.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using namespace quellmark;

namespace {

TEST(ShellExecuteFieldsTest, RequestsPassUnchangedWithTheirShowCode)
{
    struct Row
    {
        ShellRequest request;
        ShellExecuteFields fields;
    };
    const Row rows[] = {
        {{"compile.bat", "", "C:\\missions\\one", ShowMode::Minimized, 0x1234},
         {L"compile.bat", L"", L"C:\\missions\\one", 2, 0x1234}},
        {{"vellarion.exe", "", "c:\\program files\\dunmarrow\\vellarion", ShowMode::Normal, 7},
         {L"vellarion.exe", L"", L"c:\\program files\\dunmarrow\\vellarion", 5, 7}},
        {{"help.txt", "-x \"a b\"", "D:\\a b; c & $(d) 'e' \xC3\xBC\xE2\x82\xAC", ShowMode::Normal,
          0},
         {L"help.txt", L"-x \"a b\"", L"D:\\a b; c & $(d) 'e' \u00FC\u20AC", 5, 0}},
        {{"compile.bat", "", "C:\\" + std::string(300, 'f'), ShowMode::Minimized, 0},
         {L"compile.bat", L"", L"C:\\" + std::wstring(300, L'f'), 2, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.request.folder);
        EXPECT_TRUE(shellExecuteFields(row.request) == row.fields);
    }
}

class CurrentFolder
{
public:
    explicit CurrentFolder(const fs::path &folder)
        : m_saved(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

TEST(ShellRunTest, BatchFileRunsInItsFolderWhateverTheCurrentOne)
{
    TestFolder root;
    const fs::path folder = root.path() / fs::path(u8"mission a b; c & $(x) 'q' ^ ! \u00FC");
    fs::create_directory(folder);
    std::ofstream(folder / "record.bat", std::ios::binary)
        << "@echo off\r\necho %*> args.txt\r\n";
    // A batch file of the same name in the current folder must not be run.
    TestFolder decoy;
    decoy.write("record.bat", "@echo off\r\necho decoy> args.txt\r\n");
    const CurrentFolder current(decoy.path());

    StartedProgram program = shellRun(
        {"record.bat", "x \"y z\"", TestFolder::toUtf8(folder), ShowMode::Minimized, 0});
    ASSERT_TRUE(program.started()) << program.failure();
    program.waitUntilEnded();

    std::ifstream in(folder / "args.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x \"y z\"\r\n");
    EXPECT_EQ(decoy.listing(), "record.bat ");
}

TEST(ShellRunTest, MissingFileStartsNothingAndSaysWhy)
{
    TestFolder folder;
    StartedProgram program = shellRun({"help.txt", "", folder.utf8(), ShowMode::Normal, 0});
    EXPECT_FALSE(program.started());
    EXPECT_FALSE(program.failure().empty());
    EXPECT_TRUE(program.hasEnded());
}

} // namespace
