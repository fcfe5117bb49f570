#include "text_snapshot.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quellmark {

namespace {

// Typing near the beginning of a large section could cut the text taken back
// for as long as it goes on: an edit that cuts it back after this long has the
// rest taken at once, in one longer pause.
constexpr int kLongestMilliseconds = 1000;

} // namespace

TextSnapshot::TextSnapshot(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_next(new QTimer(this))
{
    m_next->setSingleShot(true);
    m_next->setInterval(0);
    connect(m_next, &QTimer::timeout, this, &TextSnapshot::takeSlice);
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int, int) { contentsChange(position); });
}

void TextSnapshot::start()
{
    m_text.clear();
    // Room for the whole text and a slice more for typing meanwhile: grown
    // in place, the text would be copied whole again.
    m_text.reserve(m_document->characterCount() + kSliceCharacters);
    m_taking = true;
    m_hurried = false;
    m_sinceStart.start();
    takeSlice();
}

void TextSnapshot::cancel()
{
    m_taking = false;
    m_next->stop();
    m_text = QString();
}

void TextSnapshot::takeSlice()
{
    // The last paragraph separator is the document's own, not the text's.
    const qsizetype length = m_document->characterCount() - 1;
    const qsizetype end = m_hurried ? length : std::min(length, m_text.size() + kSliceCharacters);
    if (end > m_text.size()) {
        QTextCursor slice(m_document);
        slice.setPosition(int(m_text.size()));
        slice.setPosition(int(end), QTextCursor::KeepAnchor);
        m_text += slice.selectedText();
    }
    if (m_text.size() < length) {
        m_next->start();
        return;
    }
    m_taking = false;
    emit taken(std::exchange(m_text, QString()));
}

// The characters before an edit are as they were: what was taken of them
// stays.
void TextSnapshot::contentsChange(int position)
{
    if (!m_taking || position >= m_text.size())
        return;
    m_text.truncate(position);
    m_hurried = m_sinceStart.hasExpired(kLongestMilliseconds);
}

} // namespace quellmark
