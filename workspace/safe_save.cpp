#include "file_system.h"

#include <filesystem>
#include <system_error>

#include "io_error.h"

namespace quellmark {

namespace {

std::vector<std::string> removeLeftovers(FileSystem &fs, const std::string &target, Leftovers rule)
{
    std::vector<std::string> kept;
    for (const FileSystem::Leftover &leftover : fs.leftoversOf(target)) {
        if (rule == Leftovers::KeepLaterTexts && leftover.mayHoldLaterText)
            kept.push_back(leftover.path);
        else
            fs.removeQuietly(leftover.path);
    }
    return kept;
}

} // namespace

void FileSystem::createFolders(const std::string &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    if (error)
        throw IoError(io_code::PathNotFound);
}

void FileSystem::peekFileFrom(const std::string &path, std::uint64_t offset, std::string &bytes)
{
    std::string whole;
    peekFile(path, whole);
    if (offset < whole.size())
        bytes.append(whole, std::size_t(offset));
}

std::vector<std::string> saveFileSafely(FileSystem &fs, const std::string &path, std::string_view bytes,
                                        Leftovers leftovers)
{
    const std::string target = fs.saveTarget(path);
    std::vector<std::string> kept = removeLeftovers(fs, target, leftovers);
    std::string tempPath;
    FileSystem::Handle temp = fs.createTempBeside(target, tempPath);
    bool open = true;
    try {
        fs.write(temp, bytes);
        fs.sync(temp);
        open = false;
        fs.close(temp);
        fs.replace(tempPath, target);
    } catch (...) {
        if (open) {
            try {
                fs.close(temp);
            } catch (...) {
                // The write's own error is the one the user needs to see.
            }
        }
        fs.removeQuietly(tempPath);
        throw;
    }
    return kept;
}

} // namespace quellmark
