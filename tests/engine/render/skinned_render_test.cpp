/*
 * Skins a box to a bone, renders it into a small target and reads the screen back to see which
 * side shows red. The helper does all the work, and the two tests run it once per shader dialect.
 * Moving only the bone between readings proves that the vertices follow it.
 */
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

using namespace vantor;

namespace {

// A red box skinned to one bone: moving the bone moves the box on screen (the vertex
// shader does the skinning), on desktop GL and GLSL ES 3.0 alike.
void SkinnedBoxFollowsItsBone(bool gles) {
    // Declared before the engine, so it is destroyed after the engine that holds its moved
    // backend.
    rendertest::GLTarget gl;
    if (!gl.Make(160, 90, gles)) GTEST_SKIP() << gl.why;
    Engine engine;
    auto* renderer = engine.AddSystem<Renderer>(engine, std::move(gl.backend));
    renderer->SetScreenSize(160, 90);
    renderer->fog.enabled = false;
    engine.CreateObject("cam")->AddComponent<Camera>();
    engine.CreateObject("sun")->AddComponent<DirectionalLight>()->GetTransform().SetRotation(Math::Euler(50, 20, 0));
    MeshBuilder b;
    b.Box(Vec3(0.0f), Vec3(1.0f), Color::White());
    auto mesh = std::make_shared<Mesh>(b.data);
    BoneWeights w;
    w.index = {1, 0, 0, 0};  // bone 1: bone 0 stays put and must not matter
    w.weight = {1, 0, 0, 0};
    // Each vertex gets the same full weight, so the box moves rigidly.
    mesh->boneWeights.assign(mesh->Data().positions.size(), w);
    SceneObject* owner = engine.CreateObject("skinned");
    auto* r = owner->AddComponent<SkinnedMeshRenderer>();
    r->mesh = mesh;
    auto mat = std::make_shared<Material>();
    mat->SetColor("_Color", Color(1, 0, 0, 1));
    r->materials = {mat};
    SceneObject* still = engine.CreateObject("still");
    SceneObject* bone = engine.CreateObject("bone");
    r->bones = {still, bone};
    // Identity bind matrices add no offset, so the box is centred on its bone.
    r->inverseBindPoses = {Mat4(1.0f), Mat4(1.0f)};
    auto redAt = [&](int x) {
        engine.RunFrames(1);
        int pw = 0, ph = 0;
        std::vector<uint8_t> px;
        EXPECT_TRUE(renderer->ReadScreen(pw, ph, px));
        const uint8_t* p = &px[(size_t(45) * pw + x) * 4];
        return p[0] > 80 && p[1] < 60;
    };
    // Columns 41 and 119 lie 39 pixels either side of the centre column, 80, matching the mirrored
    // positions.
    bone->GetTransform().SetPosition(Vec3(-3.0f, 0, 6));
    EXPECT_TRUE(redAt(41));
    EXPECT_FALSE(redAt(119));
    bone->GetTransform().SetPosition(Vec3(3.0f, 0, 6));
    EXPECT_FALSE(redAt(41));
    EXPECT_TRUE(redAt(119));
}

}  // namespace

TEST(SkinnedRender, BoxFollowsItsBoneOnDesktopGL) { SkinnedBoxFollowsItsBone(false); }
TEST(SkinnedRender, BoxFollowsItsBoneInGlslEs3) { SkinnedBoxFollowsItsBone(true); }
