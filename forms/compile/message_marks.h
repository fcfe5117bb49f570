#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QObject>

#include "sections.h"

class SectionEditor;
class QWidget;

namespace quellmark {

class CompilerMessages;
struct CompilerMessage;
struct SourceReference;

// The last compile's messages in the editors' margins: each marks the line
// it names in its section, and going to a message goes where its mark
// stands now, edits above it counted.
class MessageMarks : public QObject
{
    Q_OBJECT

public:
    using GoTo = std::function<void(const SourceReference &)>;

    // The section editors are the window's children of the sections' names.
    MessageMarks(CompilerMessages &messages, QWidget *window, GoTo goTo);

private:
    void clear();
    void mark(const CompilerMessage &message);
    void removeBefore(std::uint64_t outputLine);
    void goToMark(const CompilerMessage &message);

    std::array<SectionEditor *, kSectionCount> m_editors{};
    GoTo m_goTo;
};

} // namespace quellmark
