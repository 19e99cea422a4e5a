#pragma once
// The heaviest level the loader accepts: every bound at its limit (pieces of one kind, as long
// and as finely cut as allowed, the total length and segment count at their caps). Shared by
// the builder's tests and the Level benchmark.
#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "game/session/LevelLoader.h"

namespace vantor::test {

inline std::string WorstAcceptedLevel(const std::string& kind) {
    using nlohmann::json;
    PieceKind k = PieceKind::Road;
    PieceKindFromName(kind, k);
    const size_t perSegment = LevelLimits::TrianglesPerSegment(k);
    const int segments = static_cast<int>(
        std::min<size_t>(LevelLimits::maxSegmentsPerPiece, LevelLimits::maxTrianglesPerPiece / perSegment));
    const int pieces = static_cast<int>(std::min<size_t>(
        {static_cast<size_t>(LevelLimits::maxSegmentsTotal / segments),
         LevelLimits::maxTrianglesTotal / (static_cast<size_t>(segments) * perSegment),
         static_cast<size_t>(LevelLimits::maxTotalLength / 4900.0f)}));
    const float length = std::min(LevelLimits::maxPieceLength, LevelLimits::maxTotalLength / pieces) - 100.0f;
    json level = json::parse(R"({
      "name": "Worst", "parTime": 600, "resetCount": 3, "rewardDiamond": 0,
      "environment": {"type": "sea"}, "sun": {"euler": [50, -30, 0]},
      "start": {"position": [0, 20, -60], "spawn": {"position": [0, 20, -50], "carBackOffset": 4,
                "carPlaceRadius": 12, "carSpacingAngle": 12}},
      "finish": {"position": [0, 20, 4900], "volume": {"position": [0, 3, 0], "size": [30, 6, 30]}},
      "pieces": [], "checkpoints": [],
      "introShots": [{"position": [50, 60, -40], "lookAt": [0, 20, 50]}],
      "drivingLine": [{"position": [0, 20, -50], "speed": 100}, {"position": [0, 20, 4900], "speed": 80}]
    })");
    for (int i = 0; i < pieces; ++i) {
        json points = json::array();
        const int n = 100;
        for (int k = 0; k <= n; ++k) {
            const float z = -40.0f + length * static_cast<float>(k) / n;
            // A gentle weave, so the sweep bends as real tracks do.
            const float x = -1500.0f + 1000.0f * static_cast<float>(i) + 30.0f * std::sin(static_cast<float>(k) * 0.3f);
            points.push_back({x, 20.0f + 5.0f * std::sin(static_cast<float>(k) * 0.1f), z});
        }
        level["pieces"].push_back({{"name", "piece_" + std::to_string(i)}, {"kind", kind}, {"points", points},
                                   {"width", 40}, {"segments", segments}});
    }
    return level.dump();
}

}  // namespace vantor::test
