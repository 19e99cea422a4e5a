#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/session/LevelData.h"

namespace vantor {

// The ordered list of levels, shared by the home scene (map) and the track scene.
class TrackDataManager {
public:
    std::vector<std::shared_ptr<const LevelData>> tracks;

    int Count() const { return static_cast<int>(tracks.size()); }
    // Track number n, 1-based as the map labels it; null when out of range.
    const LevelData* Track(int n) const;
    // The level the session builds for a 0-based level index: the index wraps round the
    // list (negative ones too). Null for an empty list.
    const LevelData* ForLevelIndex(int levelIndex) const;

    // Reads every level file of a folder; rejected files are listed in errors and skipped.
    static TrackDataManager LoadFolder(const std::string& folder, std::vector<std::string>* errors = nullptr);
    // The game's own levels.
    static std::string DefaultFolder();
};

}  // namespace vantor
