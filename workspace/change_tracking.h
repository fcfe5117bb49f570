#pragma once

#include <cstddef>

#include "sections.h"

namespace quellmark {

// Which sections hold unsaved changes is the enabled state of the twelve
// Save and Revert commands, and nothing else: a row (a section, or All) is
// changed when both its commands are enabled and clean when both are not.
enum class Command { Revert, Save };
inline constexpr std::size_t kAllRow = kSectionCount;

class CommandStates
{
public:
    virtual ~CommandStates() = default;
    virtual void setEnabled(std::size_t row, Command command, bool enabled) = 0;
    virtual bool isEnabled(std::size_t row, Command command) const = 0;
};

// An edit, or a line appended by a load, in section `row`.
void markChanged(CommandStates &states, std::size_t row);
// A single section saved or reverted; the All row keeps its state.
void markSectionClean(CommandStates &states, std::size_t row);
// Start-up load completed.
void markLoaded(CommandStates &states);
// Save All or Revert All completed.
void markAllClean(CommandStates &states);
// Section `row` took its file's new content, written by another program:
// the section is clean, and All is as it was before the change notification
// of the new text marked it.
void markReloaded(CommandStates &states, std::size_t row, bool allWasChanged);

// Edits may be unsaved from the first change after a load, Save All or
// Revert All until the next Save All or Revert All.
bool hasUnsavedEdits(const CommandStates &states);

} // namespace quellmark
