#pragma once

#include <string>

#include "win32_api.h"

namespace quellmark {

// The system's own words for an error code, in UTF-8.
std::string systemMessage(DWORD error);

} // namespace quellmark
