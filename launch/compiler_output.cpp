#include "compiler_output.h"

#include <mutex>
#include <thread>
#include <vector>

namespace quellmark {

struct CompilerOutput::Shared
{
    std::mutex mutex;
    OutputLog log;
};

CompilerOutput::CompilerOutput(OutputPipe pipe)
    : m_shared(std::make_shared<Shared>())
{
    std::thread([shared = m_shared, pipe = std::move(pipe)]() mutable {
        std::vector<char> buffer(64 * 1024);
        while (const std::size_t count = pipe.read(buffer.data(), buffer.size())) {
            const std::lock_guard lock(shared->mutex);
            shared->log.append({buffer.data(), count});
        }
        const std::lock_guard lock(shared->mutex);
        shared->log.finish();
    }).detach();
}

OutputLog::Batch CompilerOutput::take(std::size_t characters)
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->log.take(characters);
}

} // namespace quellmark
