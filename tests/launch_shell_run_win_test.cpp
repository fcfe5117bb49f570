// Shell-run on Windows: the fields ShellExecuteExW gets for a request, then
// a real batch file run by the system's cmd and waited for.

#include <gtest/gtest.h>

#include "win32_api.h"

#include <filesystem>
#include <string>

#include "shell_execute_win.h"
#include "shell_requests.h"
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
        {{"compile.bat", "", "C:\\" + std::string(255, 'f'), ShowMode::Minimized, 0},
         {L"compile.bat", L"", L"C:\\" + std::wstring(255, L'f'), 2, 0}},
        // A folder too long to be a current folder is left out.
        {{"C:\\" + std::string(256, 'f') + "\\help.txt", "", "C:\\" + std::string(256, 'f'), ShowMode::Normal, 0},
         {L"C:\\" + std::wstring(256, L'f') + L"\\help.txt", L"", L"", 5, 0}},
        // What the window asks for: the game and the mission's texts by their full paths.
        {gameLaunchRequest(7),
         {L"c:\\program files\\dunmarrow\\vellarion\\vellarion.exe", L"",
          L"c:\\program files\\dunmarrow\\vellarion", 5, 7}},
        {missionTextRequest("D:\\a b & c \xC3\xBC", "help.txt", 9),
         {L"D:\\a b & c \u00FC\\help.txt", L"", L"D:\\a b & c \u00FC", 5, 9}},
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

    StartedProgram program = shellRun({TestFolder::toUtf8(folder / "record.bat"), "x \"y z\"",
                                       TestFolder::toUtf8(folder), ShowMode::Minimized, 0});
    ASSERT_TRUE(program.started()) << program.failure();
    program.waitUntilEnded();

    std::ifstream in(folder / "args.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x \"y z\"\r\n");
    EXPECT_EQ(decoy.listing(), "record.bat ");
}

// A mission may bring a vellarion.exe of its own, which the shell would find
// in the current folder by the bare name: without the game installed,
// Launch runs nothing.
TEST(ShellRunTest, LaunchWithoutTheGameRunsNothing)
{
    if (fs::exists(L"c:\\program files\\dunmarrow\\vellarion\\vellarion.exe"))
        GTEST_SKIP() << "The game is installed here";
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const fs::path program = fs::path(std::wstring(system, length)) / L"hostname.exe";
    TestFolder mission;
    fs::copy_file(program, mission.path() / "vellarion.exe");
    const CurrentFolder current(mission.path());

    StartedProgram launch = shellRun(gameLaunchRequest(0));
    EXPECT_FALSE(launch.started());
    EXPECT_TRUE(launch.hasEnded());
    // The stand-in runs when asked for by its bare name.
    StartedProgram bare = shellRun({"vellarion.exe", "", mission.utf8(), ShowMode::Minimized, 0});
    EXPECT_TRUE(bare.started()) << bare.failure();
    bare.waitUntilEnded();
}

TEST(ShellRunTest, MissingFileStartsNothingAndSaysWhy)
{
    TestFolder folder;
    StartedProgram program = shellRun({folder.file("help.txt"), "", folder.utf8(), ShowMode::Normal, 0});
    EXPECT_FALSE(program.started());
    EXPECT_FALSE(program.failure().empty());
    EXPECT_TRUE(program.hasEnded());
}

} // namespace
