#pragma once

#include <string>
#include <vector>

namespace quellmark::bench {

// What a run of this same program, started with other arguments, printed.
struct ChildOutput
{
    std::vector<std::string> lines;
    // From just before the start of the program until its first line arrived.
    double firstLineMs = 0;
};

// Runs this program again with `arguments` and waits for it to end; throws
// when it fails.
ChildOutput runSelf(const std::vector<std::string> &arguments);

} // namespace quellmark::bench
