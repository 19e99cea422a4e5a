/*
 * Checks named, typed properties on a Material and as override blocks on a MeshRenderer. A block
 * is a working copy: GetPropertyBlock fills the caller's block, and changes to it count only once
 * SetPropertyBlock hands it back. EffectiveOverrides shows what a slot ends up with when the
 * whole-renderer block and the slot's own are combined.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Engine.h"

using namespace vantor;

TEST(PropertySet, TypedReadsFallBackOnMissingOrOtherType) {
    Material m;
    m.SetFloat("_Glossiness", 0.5f);
    m.SetColor("_Color", Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Missing", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Color", 3.0f), 3.0f);  // a colour is not a float
    EXPECT_EQ(m.GetVector("_Color"), Vec4(1, 0, 0, 1));  // colours and vectors convert
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
    // A name holds one value of one type, so the float displaces the colour.
    m.SetFloat("_Color", 2.0f);  // replacing the type
    EXPECT_FLOAT_EQ(m.GetFloat("_Color"), 2.0f);
}

// Two materials give the renderer slots 0 and 1. The engine owns the renderer, so the raw pointer
// is good for as long as the fixture.
class OverrideBlockTest : public ::testing::Test {
protected:
    Engine engine;
    MeshRenderer* renderer = nullptr;
    void SetUp() override {
        renderer = engine.CreateObject("r")->AddComponent<MeshRenderer>();
        renderer->materials = {std::make_shared<Material>(), std::make_shared<Material>()};
    }
};

TEST_F(OverrideBlockTest, ReadSetWriteBackKeepsUnsetNames) {
    MaterialPropertyBlock b;
    b.SetColor("_Color", Color(0, 1, 0, 1));
    b.SetFloat("_Fade", 0.25f);
    renderer->SetPropertyBlock(b);

    // Read, change one name, write back: the other name keeps its value.
    MaterialPropertyBlock read;
    read.SetFloat("_Stale", 9.0f);  // reading replaces what the caller's block held
    renderer->GetPropertyBlock(read);
    EXPECT_FALSE(read.Has("_Stale"));
    read.SetFloat("_Fade", 0.75f);
    renderer->SetPropertyBlock(read);

    MaterialPropertyBlock check;
    renderer->GetPropertyBlock(check);
    EXPECT_FLOAT_EQ(check.GetFloat("_Fade"), 0.75f);
    EXPECT_EQ(check.GetColor("_Color"), Color(0, 1, 0, 1));
    // The shared material is untouched.
    EXPECT_FALSE(renderer->materials[0]->Has("_Fade"));
}

TEST_F(OverrideBlockTest, ClearEmptiesAndSlotsAreSeparate) {
    MaterialPropertyBlock whole, slot1;
    whole.SetFloat("_A", 1.0f);
    slot1.SetFloat("_A", 2.0f);
    slot1.SetFloat("_B", 3.0f);
    renderer->SetPropertyBlock(whole);
    renderer->SetPropertyBlock(slot1, 1);
    // Slot 0 has no block of its own, so the whole-renderer value 1 shows through.
    EXPECT_FLOAT_EQ(renderer->EffectiveOverrides(0).GetFloat("_A"), 1.0f);
    EXPECT_FLOAT_EQ(renderer->EffectiveOverrides(1).GetFloat("_A"), 2.0f);  // slot block wins
    EXPECT_FALSE(renderer->HasPropertyBlock(0));
    EXPECT_TRUE(renderer->HasPropertyBlock(1));

    MaterialPropertyBlock b;
    renderer->GetPropertyBlock(b, 1);
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    // Setting an empty block removes the slot's overrides: HasPropertyBlock turns false and _B is
    // gone.
    renderer->SetPropertyBlock(b, 1);
    EXPECT_FALSE(renderer->HasPropertyBlock(1));
    EXPECT_FALSE(renderer->EffectiveOverrides(1).Has("_B"));
    EXPECT_TRUE(renderer->HasAnyOverrides());  // the whole-renderer block is still there
    renderer->SetPropertyBlock(MaterialPropertyBlock{});
    EXPECT_FALSE(renderer->HasAnyOverrides());
}
