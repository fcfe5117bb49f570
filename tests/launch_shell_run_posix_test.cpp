// Shell-run on Linux: which program runs a request, with which arguments and
// in which folder; then for real, through stand-ins that record what they got.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop_command.h"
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
        {"batch file under Wine's cmd", "compile.bat", "", odd, "@/bin",
         "@/bin/wine", {"cmd", "/c", "compile.bat"}, odd, ""},
        {"batch extension in any case", "Run.Cmd", "", odd, "@/bin",
         "@/bin/wine", {"cmd", "/c", "Run.Cmd"}, odd, ""},
        {"program with Windows parameters", "TOOL.COM", R"(-x "a b" c\"d e\\f "" g\\"h i")", odd,
         "@/bin", "@/bin/wine", {"TOOL.COM", "-x", "a b", "c\"d", "e\\\\f", "", "g\\h i"}, odd, ""},
        {"wine64 when there is no wine", "compile.bat", "", odd, "@/bin64",
         "@/bin64/wine64", {"cmd", "/c", "compile.bat"}, odd, ""},
        {"game folder in the prefix, any case", "vellarion.exe", "", kGameFolder, "@/bin",
         "@/bin/wine", {"vellarion.exe"}, "@/prefix/drive_c/Program Files/Dunmarrow/Vellarion", ""},
        {"document in the default application", "help.txt", "", odd, "@/bin",
         "@/bin/xdg-open", {odd + "/help.txt"}, odd, ""},
        {"document found ignoring case", "HELP.txt", "ignored", odd, "@/bin",
         "@/bin/xdg-open", {odd + "/help.txt"}, odd, ""},
        {"missing file", "compiler.txt", "", odd, "@/bin", "", {}, "", "the file does not exist"},
        {"missing folder", "help.txt", "", "@/nowhere", "@/bin", "", {}, "",
         "the folder does not exist"},
        {"game not installed", "vellarion.exe", "", "c:\\program files\\elsewhere", "@/bin",
         "", {}, "", "the folder does not exist"},
        {"another drive", "vellarion.exe", "", "d:\\program files\\dunmarrow\\vellarion", "@/bin",
         "", {}, "", "the folder does not exist"},
        {"no Wine", "compile.bat", "", odd, "@/nobin", "", {}, "", "Wine is not installed"},
        {"no document opener", "help.txt", "", odd, "@/nobin", "", {}, "",
         "no program opens documents (xdg-open is not installed)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DesktopHost host{expand(row.bin) + ":" + m_root.file("nonexistent"),
                               m_root.file("prefix")};
        const DesktopCommand command = desktopCommand(
            {row.file, row.parameters, expand(row.folder), ShowMode::Normal, 0}, host);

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

TEST_F(DesktopTest, StandInsReceiveTheRequestsForReal)
{
    const std::string recorder
        = "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + m_root.file("record") + "'\n";
    makeFile("recorders/wine", recorder, true);
    makeFile("recorders/xdg-open", recorder, true);
    const ScopedVariable path("PATH", m_root.file("recorders") + ":/usr/bin:/bin");
    const ScopedVariable prefix("WINEPREFIX", m_root.file("prefix"));

    const std::string odd = m_root.file(kOddFolder);
    const std::string game = m_root.utf8() + "/prefix/drive_c/Program Files/Dunmarrow/Vellarion";
    struct Row
    {
        ShellRequest request;
        std::string record;
    };
    const Row rows[] = {
        {{"compile.bat", "", odd, ShowMode::Minimized, 0}, odd + "\ncmd\n/c\ncompile.bat\n"},
        {{"vellarion.exe", "", kGameFolder, ShowMode::Normal, 0}, game + "\nvellarion.exe\n"},
        {{"help.txt", "", odd, ShowMode::Normal, 0}, odd + "\n" + odd + "/help.txt\n"},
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

} // namespace
