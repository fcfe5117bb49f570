#include "started_program.h"

#include <utility>

namespace quellmark {

StartedProgram StartedProgram::notStarted(std::string reason)
{
    StartedProgram program;
    program.m_failure = std::move(reason);
    return program;
}

StartedProgram::StartedProgram(Process process)
    : m_process(process)
{
}

StartedProgram::~StartedProgram()
{
    release();
}

StartedProgram::StartedProgram(StartedProgram &&other) noexcept
    : m_process(std::exchange(other.m_process, kNoProcess))
    , m_failure(std::move(other.m_failure))
{
}

StartedProgram &StartedProgram::operator=(StartedProgram &&other) noexcept
{
    if (this != &other) {
        release();
        m_process = std::exchange(other.m_process, kNoProcess);
        m_failure = std::move(other.m_failure);
    }
    return *this;
}

} // namespace quellmark
