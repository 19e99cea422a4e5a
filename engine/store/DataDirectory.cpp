/*
 * Chooses and creates the directory for saves and keeps a second process from using it. The
 * expected order is Resolve, Ensure, then Acquire, because the lock file can only be created in a
 * directory that exists. Failures come back as return values with an optional message.
 */
#include "engine/store/DataDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantor {

std::filesystem::path DataDirectory::Resolve(const std::optional<std::filesystem::path>& overrideDir) {
    // An empty override counts as none. A given one is used as it stands, relative or not.
    if (overrideDir && !overrideDir->empty()) return *overrideDir;
    // The desktop convention ignores a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "vantor";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vantor";
    return {};
}

bool DataDirectory::Ensure(const std::filesystem::path& dir, std::string* error) {
    if (dir.empty()) {
        if (error) *error = "no data directory (HOME is not set; use --data-dir DIR)";
        return false;
    }
    // Creates the path one component at a time. An existing component reports EEXIST and is passed
    // over, which makes repeated calls harmless.
    std::filesystem::path built;
    for (const auto& part : dir) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create " + built.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST is also reported when a plain file has the name, so the final path is checked. stat
    // follows links, so a link to a directory is accepted.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = dir.string() + " is not a directory";
        return false;
    }
    return true;
}

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::Acquire(const std::filesystem::path& dir, std::string* error,
                                                              bool* busy) {
    if (busy) *busy = false;
    // The descriptor is opened close-on-exec: a program started by the game would otherwise
    // inherit it and keep the lock after the game has ended.
    const std::filesystem::path file = dir / fileName;
    // Opening an existing lock file changes nothing in it; only the first run creates it.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "cannot create " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Non-blocking, so a second instance gets its answer at once instead of waiting for the first
    // to quit.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            if (busy) *busy = true;
            if (error) *error = "the game is already running with the data directory " + dir.string();
        } else if (error) {
            *error = "cannot lock " + file.string() + ": " + std::strerror(e);
        }
        return nullptr;
    }
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd));
}

DataDirectoryLock::~DataDirectoryLock() {
    // Closing the descriptor releases the lock. The file itself stays; its presence alone does not
    // mean that a game is running.
    if (fd >= 0) ::close(fd);
}

}  // namespace vantor
