#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantor {

// Where the game keeps its saves: the user's data home ($XDG_DATA_HOME/vantor, else
// ~/.local/share/vantor) unless a directory is given on the command line.
class DataDirectory {
public:
    // The directory to use; empty when no home can be found and none was given.
    static std::filesystem::path Resolve(const std::optional<std::filesystem::path>& overrideDir = std::nullopt);
    // Creates dir and any missing parents with owner-only permissions (existing ones are
    // left as they are); false with a reason when it cannot.
    static bool Ensure(const std::filesystem::path& dir, std::string* error = nullptr);
};

// One running game per data directory: two would each load the save, play, and write their
// own progress over the other's. Held (an advisory lock on a file in the directory) until
// destroyed or the process ends, however it ends.
class DataDirectoryLock {
public:
    static constexpr const char* fileName = "vantor.lock";
    // Null when the lock cannot be had: busy is set when another process holds it (nothing
    // in the directory is then changed), error says why in either case.
    static std::unique_ptr<DataDirectoryLock> Acquire(const std::filesystem::path& dir, std::string* error = nullptr,
                                                      bool* busy = nullptr);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

private:
    explicit DataDirectoryLock(int fd) : fd(fd) {}
    int fd = -1;
};

}  // namespace vantor
