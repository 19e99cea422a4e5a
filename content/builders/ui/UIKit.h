#pragma once
// Building blocks for authoring screens in code: nodes with rect transforms, images, texts
// and the game's button styles, in the look of the game (bright, rounded, big targets).
#include <string>

#include "engine/time/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace vantor {

class ButtonLightingEffect;

namespace Palette {
inline constexpr Color green{0.26f, 0.80f, 0.34f, 1};
inline constexpr Color blue{0.20f, 0.56f, 1.00f, 1};
inline constexpr Color orange{1.00f, 0.58f, 0.12f, 1};
inline constexpr Color red{0.95f, 0.26f, 0.32f, 1};
inline constexpr Color purple{0.62f, 0.36f, 0.98f, 1};
inline constexpr Color yellow{1.00f, 0.82f, 0.16f, 1};
inline constexpr Color navy{0.07f, 0.11f, 0.26f, 0.92f};
inline constexpr Color ink{0.06f, 0.08f, 0.18f, 1};
inline constexpr Color glass{1.0f, 1.0f, 1.0f, 0.28f};
inline constexpr Color dim{0.02f, 0.04f, 0.12f, 0.62f};
}  // namespace Palette

class UIKit {
public:
    explicit UIKit(Engine& engine) : engine(engine) {}
    Engine& engine;

    // A root canvas (reference 1280×720, short-side scaling) with a safe-area child.
    SceneObject* Canvas(const std::string& name, int order, SceneObject** safeArea = nullptr, bool arrows = true);
    SceneObject* Node(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Vec2 pivot = Vec2(0.5f));
    SceneObject* Fill(SceneObject* parent, const std::string& name, float inset = 0.0f);
    static RectTransform* R(SceneObject* o) { return RectTransform::Of(*o); }

    Image* AddImage(SceneObject* o, const std::string& sprite, Color color, bool sliced = false, float corner = 0.5f);
    Image* Picture(SceneObject* parent, const std::string& name, const std::string& sprite, Color color, Vec2 anchor, Vec2 pos,
                   Vec2 size);
    Text* Label(SceneObject* parent, const std::string& name, const std::string& text, float size, Color color,
                Vec2 anchor, Vec2 pos, Vec2 box, TextAnchor align = TextAnchor::MiddleCenter);
    // A rounded panel with a soft shadow.
    SceneObject* Panel(SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, Color color);
    // A raised rounded button with an icon and an optional label beside it.
    Button* IconButton(SceneObject* parent, const std::string& name, const std::string& icon, const std::string& label,
                       Color color, Vec2 anchor, Vec2 pos, Vec2 size);
    // A round button with an icon only.
    Button* RoundButton(SceneObject* parent, const std::string& name, const std::string& icon, Color color, Vec2 anchor,
                        Vec2 pos, float diameter);
    // A control held down while driving (pedals, steering): glassy, icon in the middle.
    HoldButton* HoldControl(SceneObject* parent, const std::string& name, const std::string& icon, Color color, Vec2 anchor,
                            Vec2 pos, Vec2 size, float iconScale = 0.6f);
    // A full-screen invisible node that swallows touches (inactive until used).
    SceneObject* Blocker(SceneObject* parent);
    // A shine passing over the button's face now and then, to draw the eye to it. Buttons
    // given the same material show the same sweep (the first of them drives it).
    ButtonLightingEffect* LightSweep(Button* button, UIMaterialPtr shared = nullptr);
};

}  // namespace vantor
