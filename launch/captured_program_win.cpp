#include "captured_program.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sections.h"
#include "system_message_win.h"
#include "win32_api.h"
#include "windows_paths.h"

namespace quellmark {

namespace {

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

private:
    HANDLE m_handle;
};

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

std::size_t OutputPipe::read(char *buffer, std::size_t size)
{
    if (m_handle == kClosed)
        return 0;
    const DWORD wanted = DWORD(std::min<std::size_t>(size, 1 << 20));
    DWORD count = 0;
    // A writer's empty write arrives as an empty read, which is not the end.
    while (count == 0) {
        if (!::ReadFile(toHandle(m_handle), buffer, wanted, &count, nullptr))
            return 0;
    }
    return count;
}

void OutputPipe::close() noexcept
{
    if (m_handle != kClosed)
        ::CloseHandle(toHandle(std::exchange(m_handle, kClosed)));
}

CapturedProgram::CapturedProgram(const std::string &folder, const std::string &batchFile)
{
    if (isNetworkFolder(toUtf16(folder))) {
        m_failure = "The command interpreter cannot run it in a network folder. Map the share to a drive "
                    "letter and open the mission from there.";
        return;
    }
    const std::string batchPath = pathInFolder(folder, batchFile);
    // cmd would start and complain in the output; the author is told at once.
    if (::GetFileAttributesW(systemPath(batchPath).c_str())
        == INVALID_FILE_ATTRIBUTES) {
        m_failure = systemMessage(::GetLastError());
        return;
    }
    HANDLE readHandle;
    HANDLE writeHandle;
    if (!::CreatePipe(&readHandle, &writeHandle, nullptr, 0)) {
        m_failure = systemMessage(::GetLastError());
        return;
    }
    OutputPipe readEnd(fromHandle(readHandle));
    const OwnedHandle writeEnd(writeHandle);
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
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    // Without a job (a system that allows no nested jobs) Stop still ends
    // the compiler itself.
    if (job && !::AssignProcessToJobObject(job, process.hProcess)) {
        ::CloseHandle(job);
        job = nullptr;
    }
    ::ResumeThread(process.hThread);
    ::CloseHandle(process.hThread);
    m_process = fromHandle(process.hProcess);
    m_job = fromHandle(job);
    m_output = std::move(readEnd);
}

CapturedProgram::~CapturedProgram()
{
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
