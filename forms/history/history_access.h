#pragma once

#include <cstddef>
#include <memory>

#include <QString>

#include "local_history.h"

namespace quellmark {

// What the windows that show the local history need of the one that keeps it.
class HistoryAccess
{
public:
    virtual ~HistoryAccess() = default;

    // The open mission's history; none before a mission folder is open. A
    // second window on a mission gets one that only reads.
    virtual std::shared_ptr<LocalHistory> history() const = 0;
    // Keeps the editor's text of `section` as a version under `event`, as
    // something is about to replace it (Before restore, Before revert, ...).
    // The text is written later, on the history's own thread.
    virtual void keepEditorText(std::size_t section, HistoryEvent event, const QString &text) = 0;
};

} // namespace quellmark
