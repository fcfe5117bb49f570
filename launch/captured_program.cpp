#include "captured_program.h"

#include <utility>

namespace quellmark {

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
