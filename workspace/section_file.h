#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"

namespace quellmark {

// A section's file, bound once to its path at start-up; every later read and
// save goes to that path, whatever the current directory is by then.
class SectionFile
{
public:
    explicit SectionFile(FileSystem &fs = nativeFileSystem());

    void bind(std::string path);
    bool isBound() const { return m_bound; }
    const std::string &path() const { return m_path; }

    // Appends the file's bytes to `bytes`; on failure throws IoError with
    // `bytes` holding what was read before it. Unbound: IoError 102.
    void read(std::string &bytes) const;
    // Reads as `read` does without keeping other programs out meanwhile.
    void peek(std::string &bytes) const;

    // Replaces the file's content safely (see saveFileSafely). Leftovers of
    // earlier saves that may hold a later text than the file are kept; their
    // paths are returned. Unbound: IoError 102.
    std::vector<std::string> write(std::string_view bytes) const;

private:
    void requireBound() const;

    FileSystem *m_fs;
    std::string m_path;
    bool m_bound = false;
};

} // namespace quellmark
