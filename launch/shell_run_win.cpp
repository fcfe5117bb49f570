#include "shell_run.h"

#include "win32_api.h"
#include <objbase.h>
#include <shellapi.h>

#include "shell_execute_win.h"
#include "system_message_win.h"
#include "windows_paths.h"

namespace quellmark {

namespace {

// The shell may hand a file to an extension that needs COM on this thread.
class ComApartment
{
public:
    ComApartment()
        : m_initialized(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {
    }
    ~ComApartment()
    {
        if (m_initialized)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    bool m_initialized;
};

const wchar_t *orNull(const std::wstring &text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

ShellExecuteFields shellExecuteFields(const ShellRequest &request)
{
    // A folder too long to be the started program's current folder would
    // keep it from starting; it starts in the editor's own folder instead.
    const std::wstring directory = canBeCurrentFolder(request.folder) ? toUtf16(request.folder) : std::wstring();
    return {toUtf16(request.file), toUtf16(request.parameters), directory, int(request.showMode), request.ownerWindow};
}

StartedProgram shellRun(const ShellRequest &request)
{
    const ShellExecuteFields fields = shellExecuteFields(request);
    const ComApartment com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The caller reports failures itself, or lets them pass silently; the
    // shell shows no box of its own.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = reinterpret_cast<HWND>(fields.owner);
    info.lpFile = fields.file.c_str();
    info.lpParameters = orNull(fields.parameters);
    info.lpDirectory = orNull(fields.directory);
    info.nShow = fields.show;
    if (!::ShellExecuteExW(&info))
        return StartedProgram::notStarted(systemMessage(::GetLastError()));
    return StartedProgram(reinterpret_cast<StartedProgram::Process>(info.hProcess));
}

} // namespace quellmark
