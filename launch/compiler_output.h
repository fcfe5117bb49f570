#pragma once

#include <cstdint>
#include <memory>

#include "captured_program.h"
#include "output_log.h"

namespace quellmark {

// Reads a captured program's output on a thread of its own, from the moment
// it is made until the output ends, so that the program never waits for a
// reader, whether or not anyone still takes its lines.
class CompilerOutput
{
public:
    explicit CompilerOutput(OutputPipe pipe);

    // The oldest lines not taken yet, as OutputLog::take gives them.
    OutputLog::Batch take(std::size_t characters = SIZE_MAX);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace quellmark
