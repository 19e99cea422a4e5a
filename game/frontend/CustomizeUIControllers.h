#pragma once
// The customization screens of the garage: a hub that opens paint, decals, and wheels with
// ride height. Every change is previewed on the display car at once, costs 100 cash when
// confirmed and is put back when the screen closes without confirming. Confirmed changes go
// into the car's customization record, the very object the save document holds.
#include <functional>
#include <memory>
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBuildingBlocks.h"

namespace vantor {

class CarCustomizeProperty;
class GarageController;

// A rectangle drawn as a grid of cells whose colour comes from a function of (u, v) in 0..1:
// the picker's hue bar and its saturation/value square.
class GradientGraphic : public Graphic {
public:
    std::function<Color(float u, float v)> colorAt;
    int cellsX = 24, cellsY = 1;
    void Populate(UIDrawContext& ctx) override;
};

// Hue along a horizontal bar; its knob follows the finger.
class HChannelSlider : public UIBehaviour {
public:
    RectTransform* pointerRectTransform = nullptr;
    float normalizedPositionX = 0.0f;
    std::function<void(float)> OnValueChanged;
    unsigned HandledEvents() const override { return EvDown | EvDrag; }
    void OnPointerDown(PointerEventData& e) override { Follow(e.position); }
    void OnDrag(PointerEventData& e) override { Follow(e.position); }
    float NormalizedValue() const { return normalizedPositionX; }
    void SetNormalizedValue(float v);

private:
    void Follow(const Vec2& screen);
};

// Saturation (x) and value (y) over a square tinted with the pure hue.
class SVChannelPicker : public UIBehaviour {
public:
    RectTransform* pointerRectTransform = nullptr;
    GradientGraphic* image = nullptr;
    Color m_topLeftColor = Color::White(), m_topRightColor = Color::White();
    Color m_bottomLeftColor = Color::White(), m_bottomRightColor = Color::White();
    Vec2 pointerNormalizedPosition{1.0f, 1.0f};
    std::function<void(Vec2)> OnValueChanged;
    unsigned HandledEvents() const override { return EvDown | EvDrag; }
    void OnPointerDown(PointerEventData& e) override { Follow(e.position); }
    void OnDrag(PointerEventData& e) override { Follow(e.position); }
    void SetNormalizedValue(const Vec2& v);
    // The square's colour at (u, v): white on the left, the hue on the right, dark at the bottom.
    Color ColorAt(float u, float v) const;

private:
    void Follow(const Vec2& screen);
};

class ColorPicker : public Component {
public:
    SVChannelPicker* svChannel = nullptr;
    HChannelSlider* hChannel = nullptr;
    Color color = Color::White();
    std::function<void(const Color&)> OnColorChanged;

    void EnsureInitialized();
    void UpdateColor();
    Color GetColor() const { return color; }
    // Moves both controls to the colour (channels kept to 8 bits first).
    void SetColor(const Color& c);

    // Integer channels 0..255 to hue in degrees [0, 360), saturation and value in 0..1.
    static Vec3 ConvertRgbToHsv(int r, int g, int b);
    static Color ConvertHsvToRgb(double h, double s, double v, float alpha);

private:
    bool isInitialized = false;
};

// Pages through a list: Prev and Next wrap round.
class SelectOptionPanel : public Component {
public:
    int index = 0, total = 0;
    std::function<void(int)> OnIndexChanged;
    Text* label = nullptr;  // e.g. "3 / 9"
    Text* nameLabel = nullptr;
    std::function<std::string(int)> nameOf;
    Button* prevButton = nullptr;
    Button* nextButton = nullptr;
    virtual void SetIndex(int currentIdx, int count);
    virtual void Prev();
    virtual void Next();

protected:
    virtual void Refresh();
};

// Pages through a list that stops at both ends (the ends' buttons are shown disabled).
class WheelSelectOptionPanel : public SelectOptionPanel {
public:
    void Prev() override;
    void Next() override;

protected:
    void Refresh() override;
};

// The customization hub: paint, decals, wheels.
class CustomizeUIController : public AnimatedUIController {
public:
    std::function<void()> OnCustomizeColorShow, OnCustomizeDecalShow, OnCustomizeRimShow;
    void OpenCustomizeColor();
    void OpenCustomizeDecal();
    void OpenCustomizeRim();
};

// What the three editing screens share: the garage whose display car they preview on,
// the price and the currency checks.
class CustomizeScreenBase : public AnimatedUIController {
public:
    static constexpr int cashPerPaint = 100;
    GarageController* garage = nullptr;
    Text* costText = nullptr;
    std::string carId;
    // The count of confirmed changes (each one charged).
    int confirmed = 0;

protected:
    // Takes the price; false (and the cash popup) when the player cannot pay.
    bool Charge();
    // The display car shows a private copy of its record while the screen previews.
    std::shared_ptr<CarCustomizeProperty> Preview();
    void ShowPreview(bool wheels);
    // Back to the record (confirmed values) on the display car.
    void EndPreview();
    // Copies what the screen edits from the preview into the record.
    virtual void Commit(CarCustomizeProperty& record, const CarCustomizeProperty& preview) = 0;
    void Confirm(const char* kind);
    std::shared_ptr<CarCustomizeProperty> preview, record;
};

class CustomizeColorUIController : public CustomizeScreenBase {
public:
    ColorPicker* colorPicker = nullptr;
    Color startColor = Color::White();
    std::function<void(const Color&)> OnColorApplied;
    void Setup();
    void OnEnable() override;
    void OnDisable() override;
    void Paint();

protected:
    void Commit(CarCustomizeProperty& record, const CarCustomizeProperty& preview) override;
};

class CustomizeDecalUIController : public CustomizeScreenBase {
public:
    ColorPicker* colorPicker = nullptr;
    SelectOptionPanel* selectDecalPanel = nullptr;
    Color startColor = Color::White();
    std::string startDecal;
    std::function<void(const Color&, int)> OnApply;
    void Setup();
    void OnEnable() override;
    void OnDisable() override;
    void Paint();

protected:
    void Commit(CarCustomizeProperty& record, const CarCustomizeProperty& preview) override;
};

class CustomizeRimUIController : public CustomizeScreenBase {
public:
    SelectOptionPanel* selectWheelPanel = nullptr;
    SelectOptionPanel* selectRimPanel = nullptr;
    SelectOptionPanel* selectTirePanel = nullptr;
    SimpleSlider* distanceSlider = nullptr;
    Text* textSuspension = nullptr;
    int wheelIndex = 0, startWheelIndex = 0;
    int rimIndex = 0, startRimIndex = 0;
    int tireIndex = 0, startTireIndex = 0;
    float suspension = 0.0f, startSuspension = 0.0f;
    void Setup();
    void Show() override;
    void Hide() override;
    void OnDisable() override;
    void Apply();
    void ChangeWheel(int index);
    void ChangeRim(int index);
    void ChangeTire(int index);
    void OnSuspensionChange(float value);

protected:
    void Commit(CarCustomizeProperty& record, const CarCustomizeProperty& preview) override;

private:
    void OnUIShow();
    void OnUIHide();
};

}  // namespace vantor
