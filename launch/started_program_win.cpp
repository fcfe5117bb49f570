#include "started_program.h"

#include <utility>

#include "win32_api.h"

namespace quellmark {

namespace {

HANDLE toHandle(StartedProgram::Process process)
{
    return reinterpret_cast<HANDLE>(process);
}

} // namespace

bool StartedProgram::hasEnded()
{
    if (m_process == kNoProcess)
        return true;
    if (::WaitForSingleObject(toHandle(m_process), 0) == WAIT_TIMEOUT)
        return false;
    release();
    return true;
}

void StartedProgram::waitUntilEnded()
{
    if (m_process == kNoProcess)
        return;
    ::WaitForSingleObject(toHandle(m_process), INFINITE);
    release();
}

void StartedProgram::release() noexcept
{
    if (m_process != kNoProcess)
        ::CloseHandle(toHandle(std::exchange(m_process, kNoProcess)));
}

} // namespace quellmark
