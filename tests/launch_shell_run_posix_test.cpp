// Shell-run on Linux: which program runs a request, with which arguments and
// in which folder; then for real, through stand-ins that record what they got.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop_command.h"
#include "shell_requests.h"
#include "shell_run.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using namespace quellmark;

namespace {

// Blanks, shell metacharacters, quotes and a non-ASCII letter: all must stay
// part of one plain path.
constexpr char kOddFolder[] = "mission a b; c & $(touch x) `y` 'q' \"dq\" ü \\z";
constexpr char kGameFolder[] = "c:\\program files\\dunmarrow\\vellarion";

class DesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *program : {"bin/wine", "bin/xdg-open", "bin64/wine64", "bin64/xdg-open"})
            makeFile(program, "#!/bin/sh\n", true);
        fs::create_directories(m_root.path() / "nobin");
        for (const char *name : {"compile.bat", "help.txt", "TOOL.COM", "Run.Cmd"})
            makeFile(std::string(kOddFolder) + "/" + name, "");
        makeFile("prefix/drive_c/Program Files/Dunmarrow/Vellarion/Vellarion.exe", "");
    }

    void makeFile(const std::string &relative, const std::string &content, bool executable = false)
    {
        const fs::path path = m_root.path() / std::u8string(relative.begin(), relative.end());
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        if (executable)
            fs::permissions(path, fs::perms::owner_all);
    }

    // A leading '@' stands for the test's root folder.
    std::string expand(const std::string &text) const
    {
        return text.starts_with('@') ? m_root.utf8() + text.substr(1) : text;
    }

    TestFolder m_root;
};

TEST_F(DesktopTest, RequestsBecomeCommands)
{
    const std::string odd = std::string("@/") + kOddFolder;
    struct Row
    {
        const char *name;
        std::string file;
        std::string parameters;
        std::string folder;
        std::string bin;
        std::string program; // empty: nothing runs
        std::vector<std::string> arguments;
        std::string workingFolder;
        std::string failure;
    };
    const Row rows[] = {
        {"batch file under Wine's cmd", odd + "/compile.bat", "", odd, "@/bin",
         "@/bin/wine", {"cmd", "/c", ".\\compile.bat"}, odd, ""},
        {"batch file named as it is, any case", odd + "/RUN.CMD", "", odd + "/", "@/bin",
         "@/bin/wine", {"cmd", "/c", ".\\Run.Cmd"}, odd + "/", ""},
        {"program with Windows parameters", odd + "/TOOL.COM", R"(-x "a b" c\"d e\\f "" g\\"h i")", odd,
         "@/bin", "@/bin/wine", {odd + "/TOOL.COM", "-x", "a b", "c\"d", "e\\\\f", "", "g\\h i"}, odd, ""},
        {"wine64 when there is no wine", odd + "/compile.bat", "", odd, "@/bin64",
         "@/bin64/wine64", {"cmd", "/c", ".\\compile.bat"}, odd, ""},
        {"game in the prefix, any case", std::string(kGameFolder) + "\\vellarion.exe", "", kGameFolder,
         "@/bin", "@/bin/wine", {"@/prefix/drive_c/Program Files/Dunmarrow/Vellarion/Vellarion.exe"},
         "@/prefix/drive_c/Program Files/Dunmarrow/Vellarion", ""},
        {"document in the default application", odd + "/help.txt", "", odd, "@/bin",
         "@/bin/xdg-open", {odd + "/help.txt"}, odd, ""},
        {"document found ignoring case", odd + "/HELP.txt", "ignored", odd, "@/bin",
         "@/bin/xdg-open", {odd + "/help.txt"}, odd, ""},
        {"bare name", "help.txt", "", odd, "@/bin", "", {}, "", "the file is not given by its full path"},
        {"relative path", std::string(kOddFolder) + "/help.txt", "", "@", "@/bin", "", {}, "",
         "the file is not given by its full path"},
        {"batch file outside its folder", odd + "/compile.bat", "", "@/bin", "@/bin", "", {}, "",
         "the batch file is not in the folder it runs in"},
        {"missing file", odd + "/compiler.txt", "", odd, "@/bin", "", {}, "", "the file does not exist"},
        {"missing file's folder", "@/nowhere/help.txt", "", odd, "@/bin", "", {}, "",
         "the file does not exist"},
        {"missing folder", odd + "/help.txt", "", "@/nowhere", "@/bin", "", {}, "",
         "the folder does not exist"},
        {"game not installed", "c:\\program files\\elsewhere\\vellarion.exe", "",
         "c:\\program files\\elsewhere", "@/bin", "", {}, "", "the folder does not exist"},
        {"another drive", "d:\\program files\\dunmarrow\\vellarion\\vellarion.exe", "", kGameFolder,
         "@/bin", "", {}, "", "the file does not exist"},
        {"no Wine", odd + "/compile.bat", "", odd, "@/nobin", "", {}, "", "Wine is not installed"},
        {"no document opener", odd + "/help.txt", "", odd, "@/nobin", "", {}, "",
         "no program opens documents (xdg-open is not installed)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DesktopHost host{expand(row.bin) + ":" + m_root.file("nonexistent"),
                               m_root.file("prefix")};
        const DesktopCommand command = desktopCommand(
            {expand(row.file), row.parameters, expand(row.folder), ShowMode::Normal, 0}, host);

        std::vector<std::string> arguments;
        for (const std::string &argument : row.arguments)
            arguments.push_back(expand(argument));
        EXPECT_EQ(command.program, expand(row.program));
        EXPECT_EQ(command.arguments, arguments);
        if (!row.program.empty()) {
            EXPECT_EQ(command.folder, expand(row.workingFolder));
        }
        EXPECT_EQ(command.failure, row.failure);
    }
}

class ScopedVariable
{
public:
    ScopedVariable(const char *name, const std::string &value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const fs::path &folder)
        : m_saved(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

// The requests the window makes, carried out by stand-ins that record what
// they got, while the current folder holds files of the same names.
TEST_F(DesktopTest, StandInsReceiveTheRequestsForReal)
{
    const std::string recorder
        = "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + m_root.file("record") + "'\n";
    makeFile("recorders/wine", recorder, true);
    makeFile("recorders/xdg-open", recorder, true);
    const ScopedVariable path("PATH", m_root.file("recorders") + ":/usr/bin:/bin");
    const ScopedVariable prefix("WINEPREFIX", m_root.file("prefix"));
    for (const char *name : {"decoys/vellarion.exe", "decoys/help.txt", "decoys/compile.bat"})
        makeFile(name, "");
    const ScopedCurrentFolder current(m_root.path() / "decoys");

    const std::string odd = m_root.file(kOddFolder);
    const std::string game = m_root.utf8() + "/prefix/drive_c/Program Files/Dunmarrow/Vellarion";
    struct Row
    {
        ShellRequest request;
        std::string record;
    };
    const Row rows[] = {
        {{odd + "/compile.bat", "", odd, ShowMode::Minimized, 0}, odd + "\ncmd\n/c\n.\\compile.bat\n"},
        {gameLaunchRequest(0), game + "\n" + game + "/Vellarion.exe\n"},
        {missionTextRequest(odd, "help.txt", 0), odd + "\n" + odd + "/help.txt\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.request.file);
        fs::remove(m_root.path() / "record");
        StartedProgram program = shellRun(row.request);
        ASSERT_TRUE(program.started()) << program.failure();
        program.waitUntilEnded();
        EXPECT_EQ(m_root.read("record"), row.record);
    }
}

// A mission may come with a vellarion.exe of its own: without the game
// installed, Launch runs nothing, neither the mission's nor the current
// folder's, and says nothing.
TEST_F(DesktopTest, LaunchWithoutTheGameRunsNothing)
{
    makeFile("recorders/wine", "#!/bin/sh\ntouch '" + m_root.file("ran") + "'\n", true);
    const ScopedVariable path("PATH", m_root.file("recorders") + ":/usr/bin:/bin");
    makeFile("empty prefix/drive_c/Program Files/Dunmarrow/readme.txt", "");
    const ScopedVariable prefix("WINEPREFIX", m_root.file("empty prefix"));
    makeFile(std::string(kOddFolder) + "/vellarion.exe", "");
    const std::u8string mission(std::begin(kOddFolder), std::end(kOddFolder) - 1);
    const ScopedCurrentFolder current(m_root.path() / mission);

    const ShellRequest launch = gameLaunchRequest(0);
    EXPECT_EQ(desktopCommand(launch, currentDesktopHost()).program, "");
    StartedProgram program = shellRun(launch);
    EXPECT_FALSE(program.started());
    EXPECT_TRUE(program.hasEnded());
    EXPECT_FALSE(fs::exists(m_root.path() / "ran"));
}

} // namespace
