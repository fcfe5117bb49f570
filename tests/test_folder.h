#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

// A fresh folder for one test, removed with everything in it afterwards.
class TestFolder
{
public:
    TestFolder()
    {
        // Unlike in another test program: copies of unsaved edits are kept
        // per folder path, and under Wine the test programs share one place
        // for them.
        static const unsigned program = std::random_device()();
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        do {
            m_path = base / ("quellmark-test-" + std::to_string(program) + "-" + std::to_string(++counter));
        } while (!std::filesystem::create_directory(m_path));
    }
    ~TestFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string utf8() const { return toUtf8(m_path); }
    std::string file(const std::string &name) const { return toUtf8(m_path / name); }

    static std::string toUtf8(const std::filesystem::path &path)
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string &name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names of everything in the folder, sorted.
    std::string listing() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_path))
            names.push_back(toUtf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string &name : names)
            joined += name + ' ';
        return joined;
    }

private:
    std::filesystem::path m_path;
};

// The name of the temporary file of a save of `fileName` whose writer no
// longer runs; `n` tells several apart.
inline std::string goneWritersTemporary(const std::string &fileName, int n)
{
#ifdef _WIN32
    // No running process has an id this high.
    char name[64];
    std::snprintf(name, sizeof name, ".~qm-7ffffffc-5f3e01-%x", n);
    return fileName + name;
#else
    static const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    return fileName + ".~qm-" + std::to_string(gone) + "-a1B2c" + std::to_string(n);
#endif
}

// One line holding every byte a line can hold: all but CR and SUB, which the
// format reads as a line end and the end of the text.
inline std::string everyByteALineCanHold()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\x1a')
            bytes.push_back(char(b));
    }
    return bytes;
}

// Five small section files, each line ended by CR LF.
inline void writeSampleMission(const TestFolder &folder)
{
    folder.write("crc.txt", "C1\r\nC2\r\n");
    folder.write("flgs.txt", "F1\r\n");
    folder.write("func.txt", "U1\r\n");
    folder.write("start.txt", "S1\r\n");
    folder.write("SECTOR.txt", "X1\r\n");
}
