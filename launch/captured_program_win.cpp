#include "captured_program.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "sections.h"
#include "system_message_win.h"
#include "win32_api.h"
#include "windows_paths.h"

namespace quellmark {

namespace {

// How long a read waits for bytes before it looks whether any writer is
// left: the delay between the compile's end and its output's.
constexpr DWORD kWritersCheckMs = 50;
// Room for what the compiler writes while the reader is not looking.
constexpr DWORD kPipeBufferSize = 64 * 1024;

HANDLE toHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t fromHandle(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

class OwnedHandle
{
public:
    explicit OwnedHandle(HANDLE handle = nullptr)
        : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    {
    }
    ~OwnedHandle()
    {
        if (m_handle)
            ::CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;

    HANDLE get() const { return m_handle; }
    HANDLE release() { return std::exchange(m_handle, nullptr); }

private:
    HANDLE m_handle;
};

// The processes `writers` stands for: a job's, or the one process's where
// the system gave no job.
bool processesRemain(HANDLE writers)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION job;
    if (::QueryInformationJobObject(writers, JobObjectBasicAccountingInformation, &job, sizeof job, nullptr))
        return job.ActiveProcesses > 0;
    return ::WaitForSingleObject(writers, 0) == WAIT_TIMEOUT;
}

HANDLE duplicated(HANDLE handle)
{
    HANDLE copy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    return copy;
}

// A pipe whose read end waits with a time-out, which an anonymous pipe's
// cannot: a named one of a single instance, which this process connects
// to at once, so that no one else can. Returns 0 or the system's error
// code.
DWORD createOutputPipe(HANDLE &readEnd, HANDLE &writeEnd)
{
    static std::atomic<unsigned> made{0};
    const std::wstring name = L"\\\\.\\pipe\\quellmark-output-" + std::to_wstring(::GetCurrentProcessId())
        + L"-" + std::to_wstring(++made);
    OwnedHandle reading(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBufferSize, 0, nullptr));
    if (!reading.get())
        return ::GetLastError();
    writeEnd = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_ANONYMOUS, nullptr);
    if (writeEnd == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    readEnd = reading.release();
    return ERROR_SUCCESS;
}

// A job that ends its processes once its last handle is closed, as when
// the editor ends, however it ends.
HANDLE createJob()
{
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.get())
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return nullptr;
    return job.release();
}

// The handles a started process is to inherit, as the attribute that lists
// them; null when the system refuses the list.
class InheritedHandles
{
public:
    explicit InheritedHandles(std::vector<HANDLE> handles)
        : m_handles(std::move(handles))
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_buffer.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buffer.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles.data(),
                                         m_handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            ::DeleteProcThreadAttributeList(list);
            return;
        }
        m_list = list;
    }
    ~InheritedHandles()
    {
        if (m_list)
            ::DeleteProcThreadAttributeList(m_list);
    }
    InheritedHandles(const InheritedHandles &) = delete;
    InheritedHandles &operator=(const InheritedHandles &) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<char> m_buffer;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

// The system's own cmd, never one that lies in the mission folder.
std::wstring commandInterpreter()
{
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// cmd cannot work in a network folder (\\server\share\...): it would run
// in the Windows folder instead.
bool isNetworkFolder(std::wstring_view folder)
{
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (folder.size() < 2 || !isSeparator(folder[0]) || !isSeparator(folder[1]))
        return false;
    // "\\?\C:\..." and "\\.\C:\..." name a drive, "\\?\UNC\..." a share.
    if (folder.size() >= 4 && (folder[2] == L'?' || folder[2] == L'.') && isSeparator(folder[3])) {
        const std::wstring_view rest = folder.substr(4);
        return rest.size() >= 4 && ::CompareStringOrdinal(rest.data(), 3, L"UNC", 3, TRUE) == CSTR_EQUAL
            && isSeparator(rest[3]);
    }
    return true;
}

} // namespace

// A process outside the job may hold the write end: one that a program of
// the job handed it to, or any child where the system gave no job. The
// job's end, not theirs, ends the output; after it, only what the pipe
// holds is read.
std::size_t OutputPipe::read(char *buffer, std::size_t size)
{
    if (m_handle == kClosed)
        return 0;
    const OwnedHandle arrived(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!arrived.get())
        return 0;
    const HANDLE pipe = toHandle(m_handle);
    const DWORD wanted = DWORD(std::min<std::size_t>(size, 1 << 20));
    const DWORD wait = m_writers == kAnyWriters ? INFINITE : kWritersCheckMs;
    DWORD count = 0;
    // A writer's empty write arrives as an empty read, which is not the end.
    while (count == 0) {
        OVERLAPPED reading{};
        reading.hEvent = arrived.get();
        // Fails at once when every write end is closed.
        if (!::ReadFile(pipe, buffer, wanted, nullptr, &reading) && ::GetLastError() != ERROR_IO_PENDING)
            return 0;
        while (::WaitForSingleObject(arrived.get(), wait) == WAIT_TIMEOUT) {
            if (!processesRemain(toHandle(m_writers))) {
                // Bytes that came meanwhile are still read.
                ::CancelIoEx(pipe, &reading);
                break;
            }
        }
        if (!::GetOverlappedResult(pipe, &reading, &count, TRUE))
            return 0;
    }
    return count;
}

void OutputPipe::close() noexcept
{
    if (m_handle != kClosed)
        ::CloseHandle(toHandle(std::exchange(m_handle, kClosed)));
    if (m_writers != kAnyWriters)
        ::CloseHandle(toHandle(std::exchange(m_writers, kAnyWriters)));
}

CapturedProgram::CapturedProgram(const std::string &folder, const std::string &batchFile)
{
    if (isNetworkFolder(toUtf16(folder))) {
        m_failure = "The command interpreter cannot run it in a network folder. Map the share to a drive "
                    "letter and open the mission from there.";
        return;
    }
    // cmd works in the folder as its current folder, which a longer path
    // cannot be: Windows refuses to start it there, and Wine starts it
    // broken or breaks itself.
    if (!canBeCurrentFolder(folder)) {
        m_failure = "The command interpreter cannot run it in a folder whose path is longer than 258 "
                    "characters. Move the mission to a shorter path and open it from there.";
        return;
    }
    const std::string batchPath = pathInFolder(folder, batchFile);
    // cmd would start and complain in the output; the author is told at once.
    if (::GetFileAttributesW(systemPath(batchPath).c_str())
        == INVALID_FILE_ATTRIBUTES) {
        m_failure = systemMessage(::GetLastError());
        return;
    }
    HANDLE readHandle = nullptr;
    HANDLE writeHandle = nullptr;
    const DWORD pipeError = createOutputPipe(readHandle, writeHandle);
    OwnedHandle readEnd(readHandle);
    const OwnedHandle writeEnd(writeHandle);
    if (pipeError != ERROR_SUCCESS) {
        m_failure = systemMessage(pipeError);
        return;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const OwnedHandle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr));
    ::SetHandleInformation(writeEnd.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // The compiler inherits these and no other handle of the editor's.
    std::vector<HANDLE> handed{writeEnd.get()};
    if (input.get())
        handed.push_back(input.get());
    const InheritedHandles inherited(handed);
    if (!inherited.list()) {
        m_failure = systemMessage(::GetLastError());
        return;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = writeEnd.get();
    startup.lpAttributeList = inherited.list();
    const std::wstring interpreter = commandInterpreter();
    // /d: no AutoRun command of the author's cmd runs first, which could
    // change the folder or write into the output. /s: cmd takes off the
    // outer pair of quotes only, and the full path keeps its own, whatever
    // blanks, '&' or '^' it holds.
    std::wstring commandLine = L"\"" + interpreter + L"\" /d /s /c \"\"" + toUtf16(batchPath) + L"\"\"";
    const std::wstring directory = toUtf16(folder);
    PROCESS_INFORMATION process{};
    // Suspended until it is in its job, so that nothing it starts escapes.
    if (!::CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, directory.c_str(), &startup.StartupInfo, &process)) {
        m_failure = systemMessage(::GetLastError());
        return;
    }
    HANDLE job = createJob();
    // Without a job (a system that allows no nested jobs) the compiler is
    // followed and stopped on its own.
    if (job && !::AssignProcessToJobObject(job, process.hProcess)) {
        ::CloseHandle(job);
        job = nullptr;
    }
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    m_process = fromHandle(process.hProcess);
    m_job = fromHandle(job);
    // Without a copy of the job or process, the output could only end with
    // every write end.
    const HANDLE writers = duplicated(job ? job : process.hProcess);
    m_output = OutputPipe(fromHandle(readEnd.release()),
                          writers ? fromHandle(writers) : OutputPipe::kAnyWriters);
}

CapturedProgram::~CapturedProgram()
{
    stop();
    if (m_process != kNone)
        ::CloseHandle(toHandle(m_process));
    if (m_job != kNone)
        ::CloseHandle(toHandle(m_job));
}

void CapturedProgram::collectEnd(bool wait)
{
    if (m_process == kNone)
        return;
    if (::WaitForSingleObject(toHandle(m_process), wait ? INFINITE : 0) == WAIT_TIMEOUT)
        return;
    DWORD code;
    if (!m_stopped && ::GetExitCodeProcess(toHandle(m_process), &code))
        m_exitCode = int(code);
    ::CloseHandle(toHandle(std::exchange(m_process, kNone)));
}

bool CapturedProgram::jobIsEmpty()
{
    if (m_job == kNone)
        return true;
    if (processesRemain(toHandle(m_job)))
        return false;
    ::CloseHandle(toHandle(std::exchange(m_job, kNone)));
    return true;
}

void CapturedProgram::stop()
{
    if (hasEnded())
        return;
    if (m_job != kNone)
        ::TerminateJobObject(toHandle(m_job), 1);
    else
        ::TerminateProcess(toHandle(m_process), 1);
    m_stopped = true;
}

} // namespace quellmark
