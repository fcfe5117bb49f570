// Where a save through a Windows symbolic link writes, read from the link's
// reparse data. Wine makes no such links, so the data is made here as the
// system gives it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "windows_paths.h"

using namespace quellmark;

namespace {

constexpr std::uint32_t kSymbolicLink = 0xA000000C;
constexpr std::uint32_t kJunction = 0xA0000003;

void put(std::string &data, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.push_back(char((value >> (8 * i)) & 0xff));
}

void put(std::string &data, std::wstring_view text)
{
    for (const wchar_t c : text)
        put(data, c, 2);
}

// A link's reparse data: its target as the name the system follows, the
// name it shows after that.
std::string linkData(std::wstring_view target, bool relative, std::uint32_t tag = kSymbolicLink)
{
    constexpr std::wstring_view shown = L"shown";
    std::string data;
    put(data, tag, 4);
    put(data, std::uint32_t(12 + 2 * (target.size() + shown.size())), 2);
    put(data, 0, 2);
    put(data, 0, 2);
    put(data, std::uint32_t(2 * target.size()), 2);
    put(data, std::uint32_t(2 * target.size()), 2);
    put(data, std::uint32_t(2 * shown.size()), 2);
    put(data, relative ? 1 : 0, 4);
    put(data, target);
    put(data, shown);
    return data;
}

TEST(WindowsLinks, ASaveWritesWhereTheLinkLeads)
{
    const std::string link = "C:\\mission\\func.txt";
    struct Case
    {
        const char *what;
        std::string data;
        std::string linkPath;
        std::optional<std::string> written;
    };
    const std::string cut = linkData(L"later.txt", true);
    const std::string wideTarget(300, 'w');
    const Case table[] = {
        {"absolute, as the system keeps it", linkData(L"\\??\\D:\\shared\\func.txt", false), link,
         "D:\\shared\\func.txt"},
        {"absolute, long-path form", linkData(L"\\\\?\\D:\\shared\\func.txt", false), link, "D:\\shared\\func.txt"},
        {"absolute, usual form", linkData(L"D:\\shared\\.\\x\\..\\func.txt", false), link, "D:\\shared\\func.txt"},
        {"on a share", linkData(L"\\??\\UNC\\server\\share\\func.txt", false), link, "\\\\server\\share\\func.txt"},
        {"on a volume without a drive letter", linkData(L"\\??\\Volume{0b1c2d3e-0000-0000-0000-000000000000}\\func.txt", false),
         link, "\\\\?\\Volume{0b1c2d3e-0000-0000-0000-000000000000}\\func.txt"},
        {"a name the usual form would change", linkData(L"\\??\\D:\\shared\\func.txt.", false), link,
         "\\\\?\\D:\\shared\\func.txt."},
        {"relative, beside the link", linkData(L"later.txt", true), link, "C:\\mission\\later.txt"},
        {"relative, up and down", linkData(L"..\\shared\\.\\func.txt", true), link, "C:\\shared\\func.txt"},
        {"relative, above the drive", linkData(L"..\\..\\..\\func.txt", true), link, "C:\\func.txt"},
        {"relative to the drive's root", linkData(L"\\shared\\func.txt", true), link, "C:\\shared\\func.txt"},
        {"relative, from a share", linkData(L"..\\..\\..\\func.txt", true), "\\\\server\\share\\mission\\func.txt",
         "\\\\server\\share\\func.txt"},
        {"relative, from a long-path form", linkData(L"..\\later.txt", true), "\\\\?\\C:\\mission\\sub\\func.txt",
         "C:\\mission\\later.txt"},
        {"relative, past MAX_PATH", linkData(std::wstring(wideTarget.begin(), wideTarget.end()), true), link,
         "C:\\mission\\" + wideTarget},
        {"a junction", linkData(L"\\??\\D:\\shared", false, kJunction), link, std::nullopt},
        {"another kind of reparse point", linkData(L"later.txt", true, 0x8000001B), link, std::nullopt},
        {"cut in the target", cut.substr(0, cut.size() - 14), link, std::nullopt},
        {"cut in the header", cut.substr(0, 16), link, std::nullopt},
    };
    for (const Case &c : table)
        EXPECT_EQ(symbolicLinkTarget(c.data, c.linkPath), c.written) << c.what;
}

} // namespace
