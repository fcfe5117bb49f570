#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "sections.h"

class QTextDocument;
class QTimer;

namespace quellmark {

class TextSnapshot;

// Whether a section file would hold the same text for both: the editor
// keeps its lines apart with paragraph separators, a decoded file with line
// feeds.
bool sameSectionText(const QString &a, const QString &b);

// Follows whether section editors still hold given texts (what a compile
// compiled, a version put back), brought up to date a moment after an edit.
// Nothing that costs as much as the text runs per keystroke: a length that
// no longer fits settles it at once; otherwise the text is taken out of the
// editor a slice between two events and compared on a thread of its own.
class EditorTextWatch : public QObject
{
    Q_OBJECT

public:
    // The longest wait from an edit to its check, typing on or not.
    static constexpr int kSettleMilliseconds = 100;

    explicit EditorTextWatch(QObject *parent);
    ~EditorTextWatch() override;

    // Follows whether `document` holds `text` as a section file would,
    // which it does now when `holdsNow`.
    void watch(std::size_t section, QTextDocument *document, const QString &text, bool holdsNow);
    void stopAll();
    bool holds(std::size_t section) const;

signals:
    // A watched section's holds() changed.
    void changed();

private:
    struct Watched
    {
        QPointer<QTextDocument> document;
        QString text;
        bool holds = false;
        bool edited = false;
        // The check whose answer counts: earlier ones are out of date.
        std::uint64_t check = 0;
        TextSnapshot *snapshot = nullptr;
        QMetaObject::Connection edits;
    };

    void stop(std::size_t section);
    void edited(std::size_t section);
    void checkEdited();
    void compare(std::size_t section, const QString &editorText);
    void answer(std::size_t section, std::uint64_t check, bool holds);

    std::array<std::optional<Watched>, kSectionCount> m_watched;
    std::uint64_t m_checks = 0;
    QTimer *m_settle;
};

} // namespace quellmark
