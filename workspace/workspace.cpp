#include "workspace.h"

#include "working_folder.h"

namespace quellmark {

Workspace::Workspace(FileSystem &fs)
    : m_fs(&fs)
    , m_files{SectionFile(fs), SectionFile(fs), SectionFile(fs), SectionFile(fs), SectionFile(fs)}
{
}

void Workspace::takeWorkingFolder()
{
    m_workingFolder = currentWorkingFolder();
    m_files.fill(SectionFile(*m_fs));
}

void Workspace::bind(std::size_t index)
{
    m_files[index].bind(sectionPath(m_workingFolder, kSections[index]));
}

EditorText Workspace::read(std::size_t index) const
{
    std::string bytes;
    try {
        m_files[index].read(bytes);
    } catch (const IoError &error) {
        throw SectionReadError(error, decodeSection(bytes, TextEnd::Cut));
    }
    return decodeSection(bytes);
}

void Workspace::write(std::size_t index, std::u16string_view editorText) const
{
    m_files[index].write(encodeSection(editorText));
}

} // namespace quellmark
