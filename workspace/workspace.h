#pragma once

#include <array>
#include <string>
#include <string_view>

#include "charmap.h"
#include "io_error.h"
#include "section_file.h"
#include "sections.h"

namespace quellmark {

// A read that failed part-way, with the lines that were read before it.
class SectionReadError : public IoError
{
public:
    SectionReadError(const IoError &error, EditorText linesRead)
        : IoError(error)
        , m_linesRead(std::move(linesRead))
    {
    }
    const EditorText &linesRead() const { return m_linesRead; }

private:
    EditorText m_linesRead;
};

// The working folder and the five section files bound in it: the text of a
// section crosses between its file and its editor only here.
class Workspace
{
public:
    explicit Workspace(FileSystem &fs = nativeFileSystem());

    // Taken at start-up, and again when another mission folder is opened:
    // the sections' bindings are dropped until bound in the new folder.
    void takeWorkingFolder();
    const std::string &workingFolder() const { return m_workingFolder; }

    // Binds section `index` to its file in the working folder; done once per folder.
    void bind(std::size_t index);
    const SectionFile &file(std::size_t index) const { return m_files[index]; }

    // The section's file as editor text. Throws SectionReadError.
    EditorText read(std::size_t index) const;
    // Throws IoError, or UnmappableCharacter before anything is written.
    void write(std::size_t index, std::u16string_view editorText) const;

private:
    FileSystem *m_fs;
    std::string m_workingFolder;
    std::array<SectionFile, kSectionCount> m_files;
};

} // namespace quellmark
