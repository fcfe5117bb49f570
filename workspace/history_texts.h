#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "file_system.h"

namespace quellmark {

// A text as the history keeps it: the bytes of a section file, exact, or,
// for editor text that no section file can hold, the editor's characters.
struct HistoryText
{
    enum class Form { SectionFile, EditorText };

    Form form = Form::SectionFile;
    // The file's bytes, or the editor's text in UTF-8 with lone surrogates
    // kept (see encodeUtf8).
    std::string bytes;

    // The text as an editor shows it.
    std::u16string editorText() const;

    bool operator==(const HistoryText &) const = default;
};

// The bytes that a save of `editorText` writes, when a section file can
// hold it; otherwise its characters.
HistoryText historyTextOf(std::u16string_view editorText);

// The history's texts, each once, compressed, in a file of its own named
// after the SHA-256 of its form and bytes. Any thread may read; one writes.
class HistoryTextStore
{
public:
    HistoryTextStore(FileSystem &fs, std::string folder);

    static std::string nameOf(const HistoryText &text);
    static bool isTextFileName(std::string_view fileName);
    static std::string nameOfFile(std::string_view fileName);
    std::string pathOf(const std::string &name) const;

    // Makes sure the text's file holds it: a file that is missing, damaged
    // or cut is written whole again. Throws what the write throws.
    void keep(const std::string &name, const HistoryText &text);
    // None when the file is missing or does not hold the text named.
    std::optional<HistoryText> read(const std::string &name);
    void remove(const std::string &name);

    // The bytes the text's file takes on the disk, as last written or
    // counted; none when not known.
    std::optional<std::uint64_t> storedSize(const std::string &name) const;
    void countStored(const std::string &name, std::uint64_t bytes);

private:
    FileSystem &m_fs;
    std::string m_folder;
    mutable std::mutex m_mutex;
    // Texts whose files this store wrote or read whole.
    std::set<std::string> m_checked;
    std::map<std::string, std::uint64_t> m_storedSizes;
};

} // namespace quellmark
