#pragma once
// Reads and checks level files. A bad file is rejected with one line naming the file, the
// field and the problem; loading a folder goes on with the other files.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/session/LevelData.h"

namespace vantor {

// What a level may be. The worst level these accept still builds in a fraction of a second
// and drives without the physics losing float precision; anything beyond is refused with the
// usual message.
struct LevelLimits {
    // Every coordinate and other unbounded number lies within +-worldExtent metres.
    static constexpr float worldExtent = 5000.0f;
    // Length of a piece's authored line (point to point) and of all of them together.
    static constexpr float maxPieceLength = 5000.0f;
    static constexpr float maxTotalLength = 20000.0f;
    // Mesh segments (given, or one per ~8 m) of one piece and of the whole level.
    static constexpr int maxSegmentsPerPiece = 2000;
    static constexpr int maxSegmentsTotal = 8000;
    // Any list in the file (pieces, points, volumes, shots, the driving line).
    static constexpr size_t maxListEntries = 2000;
    static constexpr size_t maxPieces = 64;
    // Points closer than this make the swept mesh fold where the car drives on it.
    static constexpr float minPointSpacing = 1.0f;
    // A segment shorter than this is finer than the car can feel and only costs triangles.
    static constexpr float minSegmentLength = 0.5f;
    // Consecutive legs of a spline turning more than this double back on themselves.
    static constexpr float maxTurnDegrees = 135.0f;
    static constexpr float minDrivingPointSpacing = 0.5f;
    // Triangles the builder sweeps per mesh segment of each kind (its sample meshes; the
    // builder's tests hold the two together), and what a piece and a level may have.
    static size_t TrianglesPerSegment(PieceKind kind);
    static constexpr size_t maxTrianglesPerPiece = 250000;
    static constexpr size_t maxTrianglesTotal = 1000000;
};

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
    // The level files of a folder by their number, in file-name order, unread.
    static std::vector<std::pair<int, std::string>> ListFolder(const std::string& folder, std::string* error = nullptr);
};

}  // namespace vantor
