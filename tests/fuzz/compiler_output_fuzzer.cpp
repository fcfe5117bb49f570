// Any bytes as a compiler's output, arriving in pieces of any size: every
// byte but a line feed and the CR before one shows in the lines, no line is
// longer than the longest, and a reference found in a line lies within it.
// The first byte of the input sets the size of the pieces.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output_log.h"
#include "sections.h"
#include "source_reference.h"

using namespace quellmark;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

std::size_t shownBytes(std::string_view bytes)
{
    std::size_t shown = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n')
            shown -= at > 0 && bytes[at - 1] == '\r' ? 2 : 1;
    }
    return shown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    OutputLog log;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        log.append(bytes.substr(at, piece));
    log.finish();
    const OutputLog::Batch batch = log.take();
    require(batch.finished && batch.waiting == 0 && batch.lineCount == batch.lines.size());

    std::size_t shown = 0;
    for (const std::u16string &line : batch.lines) {
        require(line.size() <= OutputLog::kLongestLine);
        shown += line.size();
        if (const std::optional<SourceReference> reference = findSourceReference(line)) {
            require(reference->section < kSectionCount);
            require(reference->start + reference->length <= line.size());
            require(reference->line >= 0 && reference->column >= 0);
        }
    }
    require(shown == shownBytes(bytes));
    return 0;
}
