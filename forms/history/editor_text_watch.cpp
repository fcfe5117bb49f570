#include "editor_text_watch.h"

#include <cstdlib>
#include <utility>

#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "local_history.h"
#include "text_snapshot.h"
#include "utf16_text.h"

namespace quellmark {

namespace {

// A thread of its own rather than a pool's, as the Compare window's: the
// static Windows Qt has no Qt Concurrent.
class ComparingThread : public QThread
{
public:
    ComparingThread(QString editorText, QString text)
        : m_editorText(std::move(editorText))
        , m_text(std::move(text))
    {
    }

    bool same() const { return m_same; }

protected:
    void run() override { m_same = sameSectionText(m_editorText, m_text); }

private:
    const QString m_editorText;
    const QString m_text;
    bool m_same = false;
};

// A section file holds every line end as two bytes and ends the last line
// when the text does not: texts that it holds alike differ in length by one
// character at most.
bool lengthsMayHoldAlike(qsizetype a, qsizetype b)
{
    return std::abs(a - b) <= 1;
}

} // namespace

bool sameSectionText(const QString &a, const QString &b)
{
    return historyTextOf(viewOf(a)) == historyTextOf(viewOf(b));
}

EditorTextWatch::EditorTextWatch(QObject *parent)
    : QObject(parent)
    , m_settle(new QTimer(this))
{
    // Started by the first edit and not again by those after it: typing on
    // never puts the check off.
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMilliseconds);
    connect(m_settle, &QTimer::timeout, this, &EditorTextWatch::checkEdited);
}

EditorTextWatch::~EditorTextWatch() = default;

void EditorTextWatch::watch(std::size_t section, QTextDocument *document, const QString &text, bool holdsNow)
{
    stop(section);
    Watched &watched = m_watched[section].emplace(Watched{});
    watched.document = document;
    watched.text = text;
    watched.holds = holdsNow;
    watched.snapshot = new TextSnapshot(document, this);
    connect(watched.snapshot, &TextSnapshot::taken, this,
            [this, section](const QString &editorText) { compare(section, editorText); });
    watched.edits = connect(document, &QTextDocument::contentsChange, this, [this, section] { edited(section); });
}

void EditorTextWatch::stopAll()
{
    for (std::size_t i = 0; i < kSectionCount; ++i)
        stop(i);
}

bool EditorTextWatch::holds(std::size_t section) const
{
    return m_watched[section] && m_watched[section]->holds;
}

void EditorTextWatch::stop(std::size_t section)
{
    std::optional<Watched> &watched = m_watched[section];
    if (!watched)
        return;
    disconnect(watched->edits);
    // It may be handing over its text right now.
    watched->snapshot->cancel();
    watched->snapshot->deleteLater();
    watched.reset();
}

void EditorTextWatch::edited(std::size_t section)
{
    m_watched[section]->edited = true;
    if (!m_settle->isActive())
        m_settle->start();
}

void EditorTextWatch::checkEdited()
{
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        std::optional<Watched> &watched = m_watched[i];
        if (!watched || !std::exchange(watched->edited, false))
            continue;
        if (!watched->document) {
            stop(i);
            continue;
        }
        const std::uint64_t check = ++m_checks;
        watched->check = check;
        // The last paragraph separator is the document's own, not the text's.
        if (!lengthsMayHoldAlike(watched->document->characterCount() - 1, watched->text.size())) {
            watched->snapshot->cancel();
            answer(i, check, false);
            continue;
        }
        watched->snapshot->start();
    }
}

// The thread holds its own share of both texts: a watch stopped meanwhile
// leaves it to finish, and its answer to go unheard.
void EditorTextWatch::compare(std::size_t section, const QString &editorText)
{
    auto *thread = new ComparingThread(editorText, m_watched[section]->text);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this,
            [this, section, thread, check = m_watched[section]->check] { answer(section, check, thread->same()); });
    thread->start();
}

void EditorTextWatch::answer(std::size_t section, std::uint64_t check, bool holds)
{
    std::optional<Watched> &watched = m_watched[section];
    if (!watched || watched->check != check || watched->holds == holds)
        return;
    watched->holds = holds;
    emit changed();
}

} // namespace quellmark
