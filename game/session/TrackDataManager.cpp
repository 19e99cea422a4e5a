#include "game/session/TrackDataManager.h"

#include "engine/core/ContentDir.h"
#include "game/session/LevelLoader.h"

namespace vantor {

const LevelData* TrackDataManager::Track(int n) const {
    if (n < 1 || n > Count()) return nullptr;
    return tracks[static_cast<size_t>(n - 1)].get();
}

const LevelData* TrackDataManager::ForLevelIndex(int levelIndex) const {
    if (tracks.empty()) return nullptr;
    int i = levelIndex % Count();
    if (i < 0) i += Count();
    return tracks[static_cast<size_t>(i)].get();
}

TrackDataManager TrackDataManager::LoadFolder(const std::string& folder, std::vector<std::string>* errors) {
    TrackDataManager m;
    auto r = LevelLoader::LoadFolder(folder);
    for (auto& l : r.levels) m.tracks.push_back(std::make_shared<const LevelData>(std::move(l)));
    if (errors) *errors = std::move(r.errors);
    return m;
}

std::string TrackDataManager::DefaultFolder() { return ContentDir::Path("levels"); }

}  // namespace vantor
