#pragma once
// Reads and checks level files. A bad file is rejected with one line naming the file, the
// field and the problem; loading a folder goes on with the other files.
#include <map>
#include <string>
#include <vector>

#include "game/session/LevelData.h"

namespace vantor {

class LevelLoader {
public:
    // Files larger than this, or nested deeper, are refused before parsing.
    static constexpr size_t maxFileBytes = 1u << 20;
    static constexpr int maxDepth = 16;

    // Parses text that came from `file` (the name only appears in errors).
    static bool Parse(const std::string& text, const std::string& file, LevelData& out, std::string& error);
    static bool LoadFile(const std::string& path, LevelData& out, std::string& error);

    struct FolderResult {
        std::vector<LevelData> levels;   // good files, in file-name order
        std::vector<std::string> errors; // one line per rejected file
        std::map<int, std::string> rejected;  // the same lines by the file's number
    };
    // Every NN.json in the folder (two digits, then .json); each level's number is its NN.
    static FolderResult LoadFolder(const std::string& folder);
};

}  // namespace vantor
