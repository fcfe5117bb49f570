#pragma once

#include <cstddef>
#include <functional>

class QPlainTextEdit;

namespace quellmark {

class UnmappableCharacter;
struct SourceReference;

// A save that stopped at a character no section file can store: `goTo`
// puts the caret on it, counted in the editor's lines, and the save fails
// with a message that names the section, the line, the column and the
// character.
[[noreturn]] void stopAtUnstorableCharacter(std::size_t section, const QPlainTextEdit &editor,
                                            const UnmappableCharacter &error,
                                            const std::function<void(const SourceReference &)> &goTo);

} // namespace quellmark
