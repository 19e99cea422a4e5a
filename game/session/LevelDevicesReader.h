#pragma once
// Reads a level file's "devices" section (the loader calls it once the pieces are read, so
// a landing area can name the piece it lands on).
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "game/session/LevelDevices.h"

namespace vantor {
namespace levelread {
struct Ctx;
}

void ReadLevelDevices(const nlohmann::json& section, const std::string& path, const levelread::Ctx& ctx,
                      const std::set<std::string>& pieceNames, LevelDevices& out);

}  // namespace vantor
