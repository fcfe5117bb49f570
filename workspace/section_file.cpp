#include "section_file.h"

#include "io_error.h"

namespace quellmark {

SectionFile::SectionFile(FileSystem &fs)
    : m_fs(&fs)
{
}

void SectionFile::bind(std::string path)
{
    m_path = std::move(path);
    m_bound = true;
}

void SectionFile::requireBound() const
{
    if (!m_bound)
        throw IoError(io_code::NotBound);
}

void SectionFile::read(std::string &bytes) const
{
    requireBound();
    m_fs->readFile(m_path, bytes);
}

void SectionFile::peek(std::string &bytes) const
{
    requireBound();
    m_fs->peekFile(m_path, bytes);
}

std::vector<std::string> SectionFile::write(std::string_view bytes) const
{
    requireBound();
    return saveFileSafely(*m_fs, m_path, bytes, Leftovers::KeepLaterTexts);
}

} // namespace quellmark
