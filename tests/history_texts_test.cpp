#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "history_texts.h"
#include "test_folder.h"

using namespace quellmark;

namespace {

// A text's file is relied on only once it was read whole: one that is
// damaged, cut or gone is written again by the next store that keeps it.
TEST(HistoryTextStore, KeepsATextWholeWhateverBecameOfItsFile)
{
    struct Case
    {
        const char *what;
        std::function<void(const std::filesystem::path &)> damage;
    };
    const Case cases[] = {
        {"untouched", [](const std::filesystem::path &) {}},
        {"gone", [](const std::filesystem::path &file) { std::filesystem::remove(file); }},
        {"empty", [](const std::filesystem::path &file) { std::filesystem::resize_file(file, 0); }},
        {"cut", [](const std::filesystem::path &file) { std::filesystem::resize_file(file, 40); }},
        {"another text's file",
         [](const std::filesystem::path &file) {
             std::ofstream(file, std::ios::binary | std::ios::trunc)
                 << "Quellmark history text 1\nform file\nstored plain 5\nother";
         }},
    };
    const HistoryText text{HistoryText::Form::SectionFile, "line 1\r\nline 2\r\n"};
    const std::string name = HistoryTextStore::nameOf(text);
    for (const Case &c : cases) {
        TestFolder data;
        HistoryTextStore(nativeFileSystem(), data.utf8()).keep(name, text);
        c.damage(data.path() / (name + ".text"));

        HistoryTextStore later(nativeFileSystem(), data.utf8());
        later.keep(name, text);
        EXPECT_EQ(later.read(name), text) << c.what;
        EXPECT_EQ(HistoryTextStore(nativeFileSystem(), data.utf8()).read(name), text) << c.what;
    }
}

} // namespace
