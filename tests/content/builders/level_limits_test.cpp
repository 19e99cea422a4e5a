// The loader's bounds hold for what the builder makes: the heaviest accepted level of each
// swept kind stays within the triangle bound per piece.
#include <gtest/gtest.h>

#include <map>

#include "content/builders/LevelBuilder.h"
#include "tests/content/builders/WorstLevel.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/spline/MeshOps.h"
#include "engine/spline/SplineMesh.h"
#include "engine/time/Engine.h"

namespace vantor::test {
namespace {

TEST(LevelLimits, TheHeaviestAcceptedLevelStaysWithinTheTriangleBound) {
    for (const char* kind : {"road", "walled_road", "tube", "metal", "rainbow", "gutter", "dot_track"}) {
        LevelData data;
        std::string error;
        ASSERT_TRUE(LevelLoader::Parse(WorstAcceptedLevel(kind), "worst.json", data, error)) << kind << ": " << error;
        Engine engine;
        engine.AddSystem<PhysicsWorld>();
        BuiltLevel built = BuildLevel(engine, data);
        std::map<const Transform*, size_t> perPiece;
        for (SplineMesh* m : built.sweeps) perPiece[m->GetTransform().Parent()] += MeshOps::TriangleCount(m->mesh);
        ASSERT_EQ(perPiece.size(), data.pieces.size()) << kind;
        size_t total = 0;
        for (const auto& [piece, triangles] : perPiece) {
            const size_t segments = static_cast<size_t>(data.pieces[0].segments);
            // The loader's count per segment is what the builder makes.
            EXPECT_EQ(triangles, segments * LevelLimits::TrianglesPerSegment(data.pieces[0].kind))
                << kind << " makes " << triangles / segments << " triangles per segment";
            EXPECT_LE(triangles, LevelLimits::maxTrianglesPerPiece) << kind << " " << piece->Owner().name;
            total += triangles;
        }
        EXPECT_LE(total, LevelLimits::maxTrianglesTotal) << kind;
        EXPECT_GT(total, LevelLimits::maxTrianglesTotal * 3 / 4) << kind << ": not the heaviest level";
    }
}

}  // namespace
}  // namespace vantor::test
