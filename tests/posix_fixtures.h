#pragma once

#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a file unwritable in a way that binds root too: permission bits
// don't, so root gets the immutable attribute. Returns a reason when the
// system allows neither.
inline std::string makeUnwritable(const std::string &path)
{
    if (::geteuid() != 0)
        return ::chmod(path.c_str(), 0444) == 0 ? "" : "chmod failed";
    const std::string command = "chattr +i '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? "" : "chattr +i is not allowed on this filesystem";
}

inline void makeWritable(const std::string &path)
{
    if (::geteuid() == 0) {
        const std::string command = "chattr -i '" + path + "' 2>/dev/null";
        (void)std::system(command.c_str());
    }
    ::chmod(path.c_str(), 0644);
}

// A small tmpfs mounted on a folder for the lifetime of the object, where
// the system lets us mount one.
class SmallTmpfs
{
public:
    SmallTmpfs(const std::string &folder, const std::string &size)
        : m_folder(folder)
    {
        const std::string options = "size=" + size;
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// The process's umask is `mask` for the lifetime of the object.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_previous;
};

// The permission bits of a file or folder, or ~0 when it is missing.
inline mode_t modeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : ~mode_t(0);
}
