#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTextDocument;
class QTimer;

namespace quellmark {

// Takes a document's text a slice at a time, one slice between two events,
// so that copying a section of many megabytes never holds up typing for
// longer than a frame. An edit between two slices cuts the text taken so far
// back to where the edit begins; what `taken` hands over is the document's
// whole text as it stood when the last slice was taken.
class TextSnapshot : public QObject
{
    Q_OBJECT

public:
    // About a millisecond's work: typing goes on at full speed meanwhile.
    static constexpr int kSliceCharacters = 1 << 16;

    TextSnapshot(QTextDocument *document, QObject *parent);

    // Starts again from the beginning when already taking; a document that
    // fits in one slice is taken before this returns.
    void start();
    void cancel();
    bool isTaking() const { return m_taking; }

signals:
    void taken(const QString &text);

private:
    void takeSlice();
    void contentsChange(int position);

    QTextDocument *m_document;
    QTimer *m_next;
    QElapsedTimer m_sinceStart;
    QString m_text;
    bool m_taking = false;
    bool m_hurried = false;
};

} // namespace quellmark
