#include "io_error.h"

namespace quellmark {

namespace {
std::string otherErrorMessage(int code)
{
    return "I/O error " + std::to_string(code);
}
} // namespace

IoError::IoError(int code)
    : IoError(code, ioErrorMessage(code))
{
}

IoError::IoError(int code, std::string message)
    : std::runtime_error(message)
    , m_code(code)
{
}

IoError IoError::system(int code)
{
    return IoError(code, otherErrorMessage(code));
}

std::string ioErrorMessage(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return otherErrorMessage(code);
    }
}

std::string withClosingPeriod(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

} // namespace quellmark
