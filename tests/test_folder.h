#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A fresh folder for one test, removed with everything in it afterwards.
class TestFolder
{
public:
    TestFolder()
    {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        do {
            m_path = base / ("quellmark-test-" + std::to_string(std::rand()) + "-" + std::to_string(++counter));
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
