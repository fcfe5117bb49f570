#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quellmark {

// The read end of a pipe that a captured program writes to. It stays open
// after the program is dropped, for whoever still reads it.
class OutputPipe
{
public:
    using Handle = std::intptr_t;
    static constexpr Handle kClosed = -1;
    static constexpr Handle kAnyWriters = 0;

    // `writers`, when given, are the program's processes as the system
    // groups them (a process group on Linux, a job on Windows), owned by
    // the pipe: the output then ends once none of them is left and the
    // pipe is empty, even while a process outside them, a server started
    // in a session of its own, still holds the write end.
    explicit OutputPipe(Handle handle = kClosed, Handle writers = kAnyWriters);
    ~OutputPipe();
    OutputPipe(OutputPipe &&other) noexcept;
    OutputPipe &operator=(OutputPipe &&other) noexcept;
    OutputPipe(const OutputPipe &) = delete;
    OutputPipe &operator=(const OutputPipe &) = delete;

    // Blocks until some bytes arrive; 0 once the output has ended (or
    // reading fails, which ends it all the same).
    std::size_t read(char *buffer, std::size_t size);

private:
    void close() noexcept;

    Handle m_handle;
    Handle m_writers;
};

// A batch file run by the system's command interpreter (cmd, under Wine on
// Linux) without a window of its own. Its standard output and standard error
// are one pipe, so that what it writes arrives in the order written; its
// standard input is empty. It runs in a process group (Linux) or job object
// (Windows) of its own, its job: the program runs while any process of the
// job does, also after the batch file has ended, and stopping or dropping
// it ends them all. The editor's end drops it, or on Windows closes the
// job, which ends them all the same. Dropping it never closes the pipe's
// read end.
class CapturedProgram
{
public:
    // Runs `batchFile`, a file in `folder`, there. cmd gets it by its path,
    // never by the bare name, which it could find elsewhere first (on PATH).
    // Throws nothing: started() tells whether it runs, failure() why not.
    CapturedProgram(const std::string &folder, const std::string &batchFile);
    ~CapturedProgram();
    CapturedProgram(const CapturedProgram &) = delete;
    CapturedProgram &operator=(const CapturedProgram &) = delete;

    bool started() const { return m_failure.empty(); }
    // Why nothing was started, in words for the user; empty when it was.
    const std::string &failure() const { return m_failure; }

    // The pipe's read end; taken once, by whoever reads the output.
    OutputPipe takeOutput();

    // Whether the batch file and every process of its job have ended,
    // without blocking. True when nothing was started.
    bool hasEnded();
    // Blocks until the batch file and every process of its job have ended.
    void waitUntilEnded();
    // The batch file's exit code once it has ended, though programs it
    // started may run on; none while it runs, when it was stopped or
    // killed, or when nothing was started.
    std::optional<int> exitCode() const { return m_stopped ? std::nullopt : m_exitCode; }

    // Ends every process of the job, the batch file's own too if it still
    // runs; nothing once they all have ended.
    void stop();
    bool wasStopped() const { return m_stopped; }

private:
    // The system's handles: the batch file's process id or handle until its
    // end is collected, and its process group or job until that is seen
    // empty.
    using Handle = std::intptr_t;
    static constexpr Handle kNone = 0;

    void collectEnd(bool wait);
    bool jobIsEmpty();

    Handle m_process = kNone;
    Handle m_job = kNone;
    OutputPipe m_output;
    std::optional<int> m_exitCode;
    bool m_stopped = false;
    std::string m_failure;
};

} // namespace quellmark
