#include "captured_program.h"

#include <chrono>
#include <thread>
#include <utility>

namespace quellmark {

namespace {

// How often a wait looks whether the job has processes left: the system
// tells only a process's parent of its end, and the editor is not the
// parent of what the batch file starts.
constexpr auto kJobCheckInterval = std::chrono::milliseconds(10);

} // namespace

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
    return m_process == kNone && jobIsEmpty();
}

void CapturedProgram::waitUntilEnded()
{
    collectEnd(true);
    while (!jobIsEmpty())
        std::this_thread::sleep_for(kJobCheckInterval);
}

} // namespace quellmark
