/*
 * Turns the offset at which encoding a section failed into a line and column of the editor, shows
 * that place through the callback, and ends the save by throwing the message.
 */
#include "unstorable_character.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "charmap.h"
#include "latin1.h"
#include "sections.h"
#include "source_reference.h"

namespace quellmark {

namespace {

QString unstorableCharacterMessage(std::size_t section, int line, int column, char32_t codePoint)
{
    // The code point is padded to at least four hex digits: 0x142 reads U+0142, while 0x1F600
    // keeps its five.
    return QCoreApplication::translate("TForm1", "%1 was not saved: line %2, column %3 holds the character "
                                                 "\u201c%4\u201d (U+%5), which a section file cannot store")
        .arg(latin1(kSections[section].name), QString::number(line), QString::number(column),
             QString::fromUcs4(&codePoint, 1),
             QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

} // namespace

void stopAtUnstorableCharacter(std::size_t section, const QPlainTextEdit &editor, const UnmappableCharacter &error,
                               const std::function<void(const SourceReference &)> &goTo)
{
    // The offset serves directly as a document position, so the text must be unchanged since it
    // was encoded. Offset 124 in a line starting at 120 gives column 5.
    const int position = int(error.offset());
    const QTextBlock line = editor.document()->findBlock(position);
    const SourceReference place{section, line.blockNumber() + 1, position - line.position() + 1, 0, 0};
    goTo(place);
    throw std::runtime_error(
        unstorableCharacterMessage(section, place.line, place.column, error.character()).toStdString());
}

} // namespace quellmark
