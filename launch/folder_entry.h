#pragma once

#include <optional>
#include <string>

namespace quellmark {

// The name under which `folder` holds `name`, matched as Windows matches
// file names: `name` itself when it is there, else a name equal to it but
// for ASCII case, the first in byte order when several are. None when
// there is neither or the folder cannot be read.
std::optional<std::string> findEntryIgnoringCase(const std::string &folder, const std::string &name);

} // namespace quellmark
