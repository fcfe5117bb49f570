#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellmark {

// Text and paths for the system's wide-character calls on Windows. Bytes
// that are not UTF-8 become U+FFFD, which names no file.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The path as the wide-character calls take it. From MAX_PATH characters on
// they need the long-path form, which the system takes literally, so the
// path is made full (no "." or "..", no '/') first.
std::wstring systemPath(std::string_view path);

// The full path: made absolute, without "." or "..", one backslash between
// names; `path` itself where the system cannot make it full.
std::wstring fullPath(std::string_view path);

// Whether a started program can have `folder` as its current folder. That
// has no long-path form: MAX_PATH less a separator and the ending zero is
// the most it holds.
bool canBeCurrentFolder(std::string_view folder);

// The file that the symbolic link `linkPath` names, from the link's reparse
// data as FSCTL_GET_REPARSE_POINT gives it: a relative target is taken from
// the link's folder, and ".." never climbs above a drive or share. In the
// usual spelling ("C:\...", "\\server\share\...") where that names the same
// file, else in the long-path form. None when the data is not a symbolic
// link's, or is cut.
std::optional<std::string> symbolicLinkTarget(std::string_view reparseData, std::string_view linkPath);

// A path as the system gives it back ("\\?\C:\...", as from
// GetFinalPathNameByHandleW) in the usual spelling where that names the
// same file.
std::string usualSpelling(std::wstring_view path);

} // namespace quellmark
