#include "captured_program.h"

#include <utility>

namespace quellmark {

OutputPipe::OutputPipe(Handle handle, Handle writers)
    : m_handle(handle)
    , m_writers(writers)
{
}

OutputPipe::~OutputPipe()
{
    close();
}

OutputPipe::OutputPipe(OutputPipe &&other) noexcept
    : m_handle(std::exchange(other.m_handle, kClosed))
    , m_writers(std::exchange(other.m_writers, kAnyWriters))
{
}

OutputPipe &OutputPipe::operator=(OutputPipe &&other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, kClosed);
        m_writers = std::exchange(other.m_writers, kAnyWriters);
    }
    return *this;
}

OutputPipe CapturedProgram::takeOutput()
{
    return std::move(m_output);
}

bool CapturedProgram::hasEnded()
{
    collectEnd(false);
    return m_process == kNone;
}

void CapturedProgram::waitUntilEnded()
{
    collectEnd(true);
}

} // namespace quellmark
