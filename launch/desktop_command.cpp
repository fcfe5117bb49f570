#include "desktop_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "folder_entry.h"

namespace quellmark {

namespace {

constexpr std::string_view kWinePrograms[] = {"wine", "wine64"};
constexpr std::string_view kDocumentOpener = "xdg-open";
constexpr std::string_view kBatchExtensions[] = {"bat", "cmd"};
constexpr std::string_view kProgramExtensions[] = {"exe", "com"};

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::vector<std::string> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isFolder(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joined(const std::string &folder, std::string_view name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + std::string(name);
    return folder + '/' + std::string(name);
}

std::optional<std::string> findEntry(const std::string &folder, const std::string &name)
{
    const std::optional<std::string> entry = findEntryIgnoringCase(folder, name);
    return entry ? std::optional(joined(folder, *entry)) : std::nullopt;
}

std::optional<std::string> findPath(std::string base, const std::vector<std::string> &parts)
{
    for (const std::string &part : parts) {
        std::optional<std::string> next = findEntry(base, part);
        if (!next)
            return std::nullopt;
        base = std::move(*next);
    }
    return base;
}

bool isDrivePath(std::string_view folder)
{
    return folder.size() >= 2 && folder[1] == ':'
        && ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'))
        && (folder.size() == 2 || folder[2] == '\\' || folder[2] == '/');
}

// The folder on this system: a C: drive path inside the Wine prefix, any
// other as it is. Empty when it does not exist.
std::optional<std::string> localFolder(const std::string &folder, const DesktopHost &host)
{
    if (!isDrivePath(folder))
        return isFolder(folder) ? std::optional(folder) : std::nullopt;
    if (asciiLower(folder[0]) != 'c' || host.winePrefix.empty())
        return std::nullopt;
    std::optional<std::string> local = findPath(joined(host.winePrefix, "drive_c"),
                                                split(std::string_view(folder).substr(2), "\\/"));
    return local && isFolder(*local) ? local : std::nullopt;
}

bool isFullPath(std::string_view path)
{
    return isDrivePath(path) || path.starts_with('/');
}

// The file on this system: its folder found as localFolder finds one, its
// name matched as Windows would. Empty when it does not exist.
std::optional<std::string> localFile(const std::string &path, const DesktopHost &host)
{
    const std::size_t end = path.find_last_of(isDrivePath(path) ? "\\/" : "/");
    const std::optional<std::string> folder = localFolder(end == 0 ? "/" : path.substr(0, end), host);
    return folder ? findEntry(*folder, path.substr(end + 1)) : std::nullopt;
}

std::optional<std::string> findProgram(std::string_view name, const std::string &searchPath)
{
    // An empty entry would mean the current directory, which is never
    // where a tool of the desktop is meant to come from.
    for (const std::string &folder : split(searchPath, ":")) {
        const std::string candidate = joined(folder, name);
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string extensionOf(std::string_view name)
{
    const std::size_t dot = name.find_last_of("./");
    if (dot == std::string_view::npos || name[dot] != '.')
        return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), asciiLower);
    return extension;
}

template<std::size_t N>
bool isOneOf(const std::string &extension, const std::string_view (&choices)[N])
{
    return std::find(std::begin(choices), std::end(choices), extension) != std::end(choices);
}

// Parameters split into arguments as a Windows program's C run-time splits
// its command line: blanks separate; quotes group, and "" inside them is a
// quote; backslashes are literal except before a quote, where each pair
// gives one backslash and an odd one escapes the quote.
std::vector<std::string> windowsArguments(std::string_view text)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const auto isBlank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
    for (;;) {
        while (i < text.size() && isBlank(i))
            ++i;
        if (i == text.size())
            return arguments;
        std::string argument;
        bool quoted = false;
        while (i < text.size() && (quoted || !isBlank(i))) {
            if (text[i] == '\\') {
                const std::size_t run = std::min(text.find_first_not_of('\\', i), text.size()) - i;
                i += run;
                if (i < text.size() && text[i] == '"') {
                    argument.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(run, '\\');
                }
                continue;
            } else if (text[i] == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else {
                argument += text[i];
            }
            ++i;
        }
        arguments.push_back(std::move(argument));
    }
}

DesktopCommand refused(std::string reason)
{
    DesktopCommand command;
    command.failure = std::move(reason);
    return command;
}

} // namespace

DesktopHost currentDesktopHost()
{
    const auto variable = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string(value ? value : "");
    };
    DesktopHost host{variable("PATH"), variable("WINEPREFIX")};
    if (host.winePrefix.empty() && !variable("HOME").empty())
        host.winePrefix = joined(variable("HOME"), ".wine");
    return host;
}

DesktopCommand desktopCommand(const ShellRequest &request, const DesktopHost &host)
{
    const std::optional<std::string> folder = localFolder(request.folder, host);
    if (!folder)
        return refused("the folder does not exist");
    // A bare name would be looked up in the current directory.
    if (!isFullPath(request.file))
        return refused("the file is not given by its full path");
    const std::optional<std::string> file = localFile(request.file, host);
    if (!file)
        return refused("the file does not exist");

    const std::string extension = extensionOf(*file);
    const bool isBatch = isOneOf(extension, kBatchExtensions);
    DesktopCommand command;
    command.folder = *folder;
    if (isBatch || isOneOf(extension, kProgramExtensions)) {
        for (std::string_view wine : kWinePrograms) {
            if (std::optional<std::string> found = findProgram(wine, host.searchPath)) {
                command.program = std::move(*found);
                break;
            }
        }
        if (command.program.empty())
            return refused("Wine is not installed");
        if (isBatch) {
            // cmd gets the batch file by its path in the folder, where it
            // runs: Wine would quote a full path in a way cmd does not read
            // back, and a folder named with '&' or '%' would break it apart.
            const std::string name = file->substr(file->find_last_of('/') + 1);
            if (*file != joined(*folder, name))
                return refused("the batch file is not in the folder it runs in");
            command.arguments = {"cmd", "/c", ".\\" + name};
        } else {
            command.arguments = {*file};
        }
        for (std::string &argument : windowsArguments(request.parameters))
            command.arguments.push_back(std::move(argument));
        return command;
    }

    std::optional<std::string> opener = findProgram(kDocumentOpener, host.searchPath);
    if (!opener)
        return refused("no program opens documents (xdg-open is not installed)");
    command.program = std::move(*opener);
    command.arguments = {*file};
    return command;
}

} // namespace quellmark
