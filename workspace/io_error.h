#pragma once

#include <stdexcept>
#include <string>

namespace quellmark {

// Codes that the file operations raise beside the system's own.
namespace io_code {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int NotBound = 102;
} // namespace io_code

// A failed open, read, write, flush, close or rename, carrying its code.
class IoError : public std::runtime_error
{
public:
    // An error with one of the codes above or another system code, shown
    // with the message for its code.
    explicit IoError(int code);
    // A system error with no meaning of its own among the codes above: shown
    // as "I/O error N" even where N happens to equal one of them.
    static IoError system(int code);

    int code() const { return m_code; }

private:
    IoError(int code, std::string message);

    int m_code;
};

// Whether the error says that nothing is there: no file, or no folder.
inline bool isMissingFile(const IoError &error)
{
    return error.code() == io_code::FileNotFound || error.code() == io_code::PathNotFound;
}

// The text the user sees for an I/O error code, without the closing period.
std::string ioErrorMessage(int code);

// The error box closes a message with a period when it is not empty and its
// last character sorts after '.'; one ending in '.', a blank or a sign that
// sorts before '.' is shown as it is.
std::string withClosingPeriod(std::string message);

} // namespace quellmark
