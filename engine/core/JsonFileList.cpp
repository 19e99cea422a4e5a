/*
 * Lists one folder without entering its subfolders, then sorts the paths because directory order
 * is unspecified.
 */
#include "engine/core/JsonFileList.h"

#include <algorithm>
#include <filesystem>

namespace vantor {

bool ListJsonFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>& files) {
    // Cleared first, so a folder that cannot be opened leaves an empty list.
    files.clear();
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name.
        if (e.is_regular_file() && name.rfind(prefix, 0) == 0 && e.path().extension() == ".json")
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return !ec;
}

}  // namespace vantor
