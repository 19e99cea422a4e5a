#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/session/LevelData.h"

namespace vantor {

// The ordered list of levels, shared by the home scene (map) and the track scene.
// Track n is the file NN.json: tracks[n - 1] is null where that file is missing or was
// rejected, so one bad or deleted file never renumbers the others.
// A list opened with OpenFolder reads each file when its track is first asked for, so
// playing one level parses one file; `tracks` and `rejected` then hold what has been read.
class TrackDataManager {
public:
    mutable std::vector<std::shared_ptr<const LevelData>> tracks;
    mutable std::map<int, std::string> rejected;  // why a track number has no level

    // The highest track number (the list's length, gaps included).
    int Count() const { return static_cast<int>(tracks.size()); }
    // How many tracks can be played.
    int Playable() const;
    // Track number n, 1-based as the map labels it; null when out of range, missing or bad.
    const LevelData* Track(int n) const;
    // Why track n cannot be played ("" when it can): its file's error, or that it has none.
    std::string Problem(int n) const;
    // The level the session builds for a 0-based level index: the index wraps round the
    // list (negative ones too). Null for an empty list or a gap.
    const LevelData* ForLevelIndex(int levelIndex) const;

    // Reads every level file of a folder; rejected files are listed in errors and skipped.
    static TrackDataManager LoadFolder(const std::string& folder, std::vector<std::string>* errors = nullptr);
    // Lists the folder's level files now and reads each one when its track is first asked
    // for (Track, ForLevelIndex, Problem, Playable).
    static TrackDataManager OpenFolder(const std::string& folder);
    // The game's own levels.
    static std::string DefaultFolder();

private:
    // Reads slot i's file if it is still unread.
    void Read(size_t i) const;
    mutable std::vector<std::string> unread;  // per slot: the file still to read, or ""
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

}  // namespace vantor
