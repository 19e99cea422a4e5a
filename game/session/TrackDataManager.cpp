/*
 * Keeps the numbered level list and parses its files either all at once or slot by slot.
 * LoadFolder fills the slots up front, while OpenFolder only records paths; Track and
 * ForLevelIndex then go through Read, which turns a recorded path into a level or a rejection.
 * Because these lookups are const, the slots they fill are mutable.
 */
#include "game/session/TrackDataManager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/ContentDir.h"
#include "game/session/LevelLoader.h"

namespace vantor {

void TrackDataManager::Read(size_t i) const {
    // A list from LoadFolder has an empty unread, so this returns before taking the lock.
    if (i >= unread.size()) return;
    std::lock_guard<std::mutex> hold(*lock);
    if (unread[i].empty()) return;
    LevelData level;
    std::string error;
    const int number = static_cast<int>(i) + 1;
    if (LevelLoader::LoadFile(unread[i], level, error)) {
        level.number = number;
        tracks[i] = std::make_shared<const LevelData>(std::move(level));
    } else {
        rejected[number] = error;
    }
    // Cleared after a failure too, so a bad file is parsed once and its stored error answers later
    // calls.
    unread[i].clear();
}

const LevelData* TrackDataManager::Track(int n) const {
    if (n < 1 || n > Count()) return nullptr;
    Read(static_cast<size_t>(n - 1));
    return tracks[static_cast<size_t>(n - 1)].get();
}

const LevelData* TrackDataManager::ForLevelIndex(int levelIndex) const {
    if (tracks.empty()) return nullptr;
    // The remainder keeps the sign of levelIndex: with 5 tracks, -1 gives -1 and the next line
    // makes it 4.
    int i = levelIndex % Count();
    if (i < 0) i += Count();
    Read(static_cast<size_t>(i));
    return tracks[static_cast<size_t>(i)].get();
}

int TrackDataManager::Playable() const {
    int n = 0;
    // Asking for each track parses whatever is still unread.
    for (int t = 1; t <= Count(); ++t) n += Track(t) ? 1 : 0;
    return n;
}

std::string TrackDataManager::Problem(int n) const {
    // This must come first: the call reads the file, which is what fills rejected.
    if (Track(n)) return "";
    auto it = rejected.find(n);
    if (it != rejected.end()) return it->second;
    char file[16];
    std::snprintf(file, sizeof file, "%02d.json", n);
    return std::string("there is no track ") + std::to_string(n) + " (no level file " + (n >= 1 && n <= 99 ? file : "for it") + ")";
}

TrackDataManager TrackDataManager::LoadFolder(const std::string& folder, std::vector<std::string>* errors) {
    TrackDataManager m;
    auto r = LevelLoader::LoadFolder(folder);
    int last = 0;
    for (const auto& l : r.levels) last = std::max(last, l.number);
    // Rejected numbers count too: levels 1 and 2 with a rejected 5 give five slots.
    for (const auto& e : r.rejected) last = std::max(last, e.first);
    m.tracks.resize(static_cast<size_t>(last));
    // 00.json has no track number to take: it stays out of the list.
    for (auto& l : r.levels)
        if (l.number >= 1) {
            const size_t slot = static_cast<size_t>(l.number - 1);
            m.tracks[slot] = std::make_shared<const LevelData>(std::move(l));
        }
    m.rejected = std::move(r.rejected);
    if (errors) *errors = std::move(r.errors);
    return m;
}

TrackDataManager TrackDataManager::OpenFolder(const std::string& folder) {
    TrackDataManager m;
    auto files = LevelLoader::ListFolder(folder);
    int last = 0;
    for (const auto& [number, path] : files) last = std::max(last, number);
    m.tracks.resize(static_cast<size_t>(last));
    m.unread.resize(static_cast<size_t>(last));
    for (auto& [number, path] : files)
        if (number >= 1) m.unread[static_cast<size_t>(number - 1)] = std::move(path);
    return m;
}

std::string TrackDataManager::DefaultFolder() { return ContentDir::Path("levels"); }

}  // namespace vantor
