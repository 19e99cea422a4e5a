#include <gtest/gtest.h>

// Compiles and reads without the camera classes' definitions: the registry only needs them
// where a camera is stored.
#include "game/core/CameraHandleManager.h"

namespace vantor {
namespace {

TEST(CameraHandleManager, EmptyUntilASessionStoresItsCameras) {
    EXPECT_EQ(CameraHandleManager::velkCamera.Get(), nullptr);
    EXPECT_FALSE(CameraHandleManager::tpsCamera);
}

}  // namespace
}  // namespace vantor
