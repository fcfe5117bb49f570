#include "message_marks.h"

#include <QWidget>

#include "compiler_messages.h"
#include "latin1.h"
#include "line_marks.h"
#include "section_editor.h"

namespace quellmark {

MessageMarks::MessageMarks(CompilerMessages &messages, QWidget *window, GoTo goTo)
    : QObject(window)
    , m_goTo(std::move(goTo))
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        m_editors[i] = window->findChild<SectionEditor *>(latin1(kSections[i].editor));
    }
    connect(&messages, &CompilerMessages::restarted, this, &MessageMarks::clear);
    connect(&messages, &CompilerMessages::added, this, &MessageMarks::mark);
    connect(&messages, &CompilerMessages::droppedBefore, this, &MessageMarks::removeBefore);
    connect(&messages, &CompilerMessages::chosen, this, &MessageMarks::goToMark);
}

void MessageMarks::clear()
{
    for (SectionEditor *editor : m_editors)
        editor->marks().clear();
}

void MessageMarks::mark(const CompilerMessage &message)
{
    m_editors[message.place.section]->marks().add(message);
}

void MessageMarks::removeBefore(std::uint64_t outputLine)
{
    for (SectionEditor *editor : m_editors)
        editor->marks().removeBefore(outputLine);
}

void MessageMarks::goToMark(const CompilerMessage &message)
{
    SourceReference place = message.place;
    place.line = m_editors[place.section]->marks().lineOf(message.outputLine).value_or(place.line);
    m_goTo(place);
}

} // namespace quellmark
