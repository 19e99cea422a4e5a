#pragma once
#include <filesystem>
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

}  // namespace vantor
