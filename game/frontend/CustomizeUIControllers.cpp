/*
 * Lets the player restyle the car on display and pay for it: a hub opens the paint, decal and
 * wheel screens, which share one edit cycle. Picker, panel and slider callbacks, connected in
 * Setup(), write to a copy of the car's record that Preview() puts into the garage's keeper, so
 * the car shows a choice while the saved record stays as it was. Confirm() charges cash, has the
 * screen's Commit() copy its own fields into the record, and hides the screen. Leaving a screen,
 * paid or not, runs EndPreview(), which gives the keeper its record back.
 */
#include "game/frontend/CustomizeUIControllers.h"

#include <algorithm>
#include <cmath>

#include "game/core/UserData.h"
#include "game/frontend/ArchiveAssetCollection.h"
#include "game/frontend/GarageController.h"
#include "game/services/AppEventTracker.h"
#include "game/services/ShopAndPopups.h"
#include "game/vehicle/CarKeepers.h"
#include "game/vehicle/Velk_CarBuilder.h"
#include "game/vehicle/Velk_CarController.h"

namespace vantor {

// --- drawing and pointer pieces of the picker ---

void GradientGraphic::Populate(UIDrawContext& ctx) {
    // Splits the rectangle into cells and draws each as one flat quad, coloured by colorAt at the
    // cell's centre. With 4 columns, column 1 spans u 0.25 to 0.5 and is sampled at 0.375, so more
    // cells mean finer colour steps and more quads.
    RectTransform* rt = Rect();
    if (!rt || !colorAt) return;
    UIMeshBuilder& b = *ctx.builder;
    b.SetMaterial(nullptr);
    const UIMatrix& m = rt->LocalToScreen();
    const UIRect r = rt->Rect();
    // All four corners read the atlas's white point, so the quad shows its own colour unchanged.
    const Vec2 white = UIAtlas::Instance().WhiteUV();
    const Vec2 uv[4] = {white, white, white, white};
    // At least one cell each way, which also keeps the divisions below from dividing by zero.
    const int nx = std::max(1, cellsX), ny = std::max(1, cellsY);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float u0 = float(i) / nx, u1 = float(i + 1) / nx, v0 = float(j) / ny, v1 = float(j + 1) / ny;
            const Vec2 p[4] = {m.Apply({r.x + r.width * u0, r.y + r.height * v0}), m.Apply({r.x + r.width * u1, r.y + r.height * v0}),
                               m.Apply({r.x + r.width * u1, r.y + r.height * v1}), m.Apply({r.x + r.width * u0, r.y + r.height * v1})};
            Color c = colorAt((u0 + u1) * 0.5f, (v0 + v1) * 0.5f);
            c.a *= color.a;
            b.Quad(p, uv, FinalColor(ctx, c));
        }
}

// The pointer's offset is measured from the rectangle's centre and held within half its width, so
// dragging past an end stays at that end. On a slider 200 wide, a touch 50 right of the centre
// gives (50 + 100) / 200 = 0.75.
void HChannelSlider::Follow(const Vec2& screen) {
    RectTransform* rt = Rect();
    if (!rt) return;
    const UIRect r = rt->Rect();
    const float half = r.width * 0.5f;
    const float x = std::clamp(rt->ScreenToLocal(screen).x - (r.x + half), -half, half);
    if (pointerRectTransform) pointerRectTransform->anchoredPosition.x = x;
    normalizedPositionX = Math::InverseLerp(-half, half, x);
    if (OnValueChanged) OnValueChanged(normalizedPositionX);
}

void HChannelSlider::SetNormalizedValue(float v) {
    normalizedPositionX = Math::Clamp01(v);
    if (RectTransform* rt = Rect(); rt && pointerRectTransform) {
        // When the rectangle has no width, as can happen before layout, sizeDelta stands in for
        // it; otherwise the handle would stay at the centre for every value.
        const float half = (rt->Rect().width > 0 ? rt->Rect().width : rt->sizeDelta.x) * 0.5f;
        pointerRectTransform->anchoredPosition.x = Math::Lerp(-half, half, normalizedPositionX);
    }
    // Raised for values set by code as well as by dragging. A caller that wants silence has to
    // take the handler off first, as CustomizeRimUIController::OnUIShow does.
    if (OnValueChanged) OnValueChanged(normalizedPositionX);
}

// With a black bottom row and a white top left corner this agrees with ConvertHsvToRgb for the hue
// in the top right corner: under red, u 1 and v 0.5 give (0.5, 0, 0). The square then shows the
// very colour that UpdateColor will produce at that point.
Color SVChannelPicker::ColorAt(float u, float v) const {
    // The corners' colours blended across the square (saturation along, value up).
    const Color top = Color::Lerp(m_topLeftColor, m_topRightColor, u);
    const Color bottom = Color::Lerp(m_bottomLeftColor, m_bottomRightColor, u);
    return Color::Lerp(bottom, top, v);
}

// Each axis is clamped on its own, so a drag that leaves the square slides along its edge. On a
// 200 by 200 square, a touch 50 right of the centre and 130 below it gives (0.75, 0).
void SVChannelPicker::Follow(const Vec2& screen) {
    RectTransform* rt = Rect();
    if (!rt) return;
    const UIRect r = rt->Rect();
    const Vec2 half = r.Size() * 0.5f;
    const Vec2 local = rt->ScreenToLocal(screen) - r.Center();
    const Vec2 p(std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y));
    if (pointerRectTransform) pointerRectTransform->anchoredPosition = p;
    pointerNormalizedPosition = Vec2(Math::InverseLerp(-half.x, half.x, p.x), Math::InverseLerp(-half.y, half.y, p.y));
    if (OnValueChanged) OnValueChanged(pointerNormalizedPosition);
}

void SVChannelPicker::SetNormalizedValue(const Vec2& v) {
    pointerNormalizedPosition = Vec2(Math::Clamp01(v.x), Math::Clamp01(v.y));
    if (RectTransform* rt = Rect(); rt && pointerRectTransform) {
        const Vec2 size = rt->Rect().width > 0 ? rt->Rect().Size() : rt->sizeDelta;
        pointerRectTransform->anchoredPosition =
            Vec2(Math::Lerp(-size.x * 0.5f, size.x * 0.5f, pointerNormalizedPosition.x), Math::Lerp(-size.y * 0.5f, size.y * 0.5f, pointerNormalizedPosition.y));
    }
    if (OnValueChanged) OnValueChanged(pointerNormalizedPosition);
}

// --- the picker ---

Vec3 ColorPicker::ConvertRgbToHsv(int r, int g, int b) {
    // Channels are 0 to 255; the result is hue in degrees from 0 up to but not including 360, then
    // saturation and value from 0 to 1. (255, 128, 0) has d = 255, so s = 1, v = 1 and h = 60 *
    // 128 / 255, about 30.1. Black and greys have no hue and get 0.
    const double R = r, G = g, B = b;
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const double d = mx - mn;
    const double s = mx == 0.0 ? 0.0 : d / mx;
    const double v = mx / 255.0;
    double h = 0.0;
    if (s != 0.0 && d > 0.0) {
        if (mx == R) h = 60.0 * std::fmod((G - B) / d, 6.0);
        else if (mx == G) h = 60.0 * ((B - R) / d + 2.0);
        else h = 60.0 * ((R - G) / d + 4.0);
        // fmod keeps the sign of its first argument, so reds leaning to blue come out negative:
        // (255, 0, 128) gives about -30.1, which becomes 329.9.
        if (h < 0.0) h += 360.0;
        if (h >= 360.0) h -= 360.0;
    }
    return Vec3(float(h), float(s), float(v));
}

Color ColorPicker::ConvertHsvToRgb(double h, double s, double v, float alpha) {
    if (s == 0.0) return Color(float(v), float(v), float(v), alpha);
    // The hue slider's right end delivers exactly 360, which has to mean red again; left alone it
    // would reach the default case with f = 0 and give magenta. For h = 210 with s and v at 1, c
    // is 3.5, so case 3 with f = 0.5 returns (0, 0.5, 1).
    double c = h == 360.0 ? 0.0 : h / 60.0;
    const int i = int(std::trunc(c));
    const double f = c - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return Color(float(v), float(t), float(p), alpha);
        case 1: return Color(float(q), float(v), float(p), alpha);
        case 2: return Color(float(p), float(v), float(t), alpha);
        case 3: return Color(float(p), float(q), float(v), alpha);
        case 4: return Color(float(t), float(p), float(v), alpha);
        default: return Color(float(v), float(p), float(q), alpha);
    }
}

// Connects the channels once, however often it is called. SetColor calls it first, because the
// values it sets reach the picker's colour only through these handlers.
void ColorPicker::EnsureInitialized() {
    if (isInitialized) return;
    isInitialized = true;
    if (svChannel) {
        svChannel->OnValueChanged = [this](Vec2) { UpdateColor(); };
        if (svChannel->image) svChannel->image->colorAt = [sv = svChannel](float u, float v) { return sv->ColorAt(u, v); };
        // The bottom row is black whatever the hue: value 0.
        svChannel->m_bottomLeftColor = svChannel->m_bottomRightColor = Color(0, 0, 0, 1);
    }
    if (hChannel)
        hChannel->OnValueChanged = [this](float h) {
            // The top right corner takes the slider's pure hue, so the square is tinted to match:
            // a slider at one third means 120 degrees, green.
            if (svChannel) svChannel->m_topRightColor = ConvertHsvToRgb(double(h) * 360.0, 1, 1, 1);
            UpdateColor();
        };
}

// A missing hue slider counts as hue 0, and a missing square as full saturation and value.
void ColorPicker::UpdateColor() {
    const float h = hChannel ? hChannel->normalizedPositionX : 0.0f;
    const Vec2 sv = svChannel ? svChannel->pointerNormalizedPosition : Vec2(1.0f);
    color = ConvertHsvToRgb(double(h) * 360.0, sv.x, sv.y, 1.0f);
    if (OnColorChanged) OnColorChanged(color);
}

void ColorPicker::SetColor(const Color& c) {
    EnsureInitialized();
    // Truncated to whole levels, so a colour can shift slightly on its way through the picker: 0.5
    // becomes 127, which comes back as about 0.498.
    auto q = [](float x) { return int(std::trunc(Math::Clamp01(x) * 255.0f)); };
    const Vec3 hsv = ConvertRgbToHsv(q(c.r), q(c.g), q(c.b));
    // Each channel reports its own change, so with both present listeners first hear the new hue
    // with the old saturation and value, then the complete colour. The last call is the one that
    // counts.
    if (hChannel) hChannel->SetNormalizedValue(hsv.x / 360.0f);
    if (svChannel) svChannel->SetNormalizedValue(Vec2(hsv.y, hsv.z));
    if (!hChannel && !svChannel) color = ConvertHsvToRgb(hsv.x, hsv.y, hsv.z, 1.0f);
}

// --- option panels ---

void SelectOptionPanel::SetIndex(int currentIdx, int count) {
    // OnIndexChanged is not raised here, so a screen can show the current choice without writing
    // it to the preview. An index outside the list is pulled to its nearest end.
    total = std::max(0, count);
    index = total > 0 ? std::clamp(currentIdx, 0, total - 1) : 0;
    Refresh();
}

void SelectOptionPanel::Prev() {
    if (total <= 0) return;
    // Adding total before the remainder keeps it from going negative: from index 0 of 5, (0 + 4) %
    // 5 wraps to 4.
    index = (index + total - 1) % total;
    Refresh();
    if (OnIndexChanged) OnIndexChanged(index);
}

void SelectOptionPanel::Next() {
    if (total <= 0) return;
    index = (index + 1) % total;
    Refresh();
    if (OnIndexChanged) OnIndexChanged(index);
}

void SelectOptionPanel::Refresh() {
    if (label) label->text = total > 0 ? std::to_string(index + 1) + " / " + std::to_string(total) : "-";
    // nameOf is called for an empty list too, with index 0, so it has to cope with an index that
    // has no entry.
    if (nameLabel && nameOf) nameLabel->text = nameOf(index);
}

void WheelSelectOptionPanel::Prev() {
    // Stops at the first entry instead of wrapping as the base panel does; at an end there is no
    // refresh and no callback.
    if (index <= 0) return;
    --index;
    Refresh();
    if (OnIndexChanged) OnIndexChanged(index);
}

void WheelSelectOptionPanel::Next() {
    if (index >= total - 1) return;
    ++index;
    Refresh();
    if (OnIndexChanged) OnIndexChanged(index);
}

void WheelSelectOptionPanel::Refresh() {
    SelectOptionPanel::Refresh();
    if (prevButton) prevButton->interactable = index > 0;
    // With an empty list index and total are both 0, and 0 < -1 fails, so both buttons are off.
    if (nextButton) nextButton->interactable = index < total - 1;
}

// --- the hub ---

void CustomizeUIController::OpenCustomizeColor() {
    // Dropped before Hide(), so a handler meant for leaving the hub cannot run when the hub only
    // makes way for another screen. Whoever needs it after that has to set it again. The other two
    // openers keep the same order.
    OnHide = nullptr;
    Hide();
    if (OnCustomizeColorShow) OnCustomizeColorShow();
}
void CustomizeUIController::OpenCustomizeDecal() {
    OnHide = nullptr;
    Hide();
    if (OnCustomizeDecalShow) OnCustomizeDecalShow();
}
void CustomizeUIController::OpenCustomizeRim() {
    OnHide = nullptr;
    Hide();
    if (OnCustomizeRimShow) OnCustomizeRimShow();
}

// --- shared by the editing screens ---

bool CustomizeScreenBase::Charge() {
    // A balance equal to the price is enough and leaves 0. On refusal nothing is deducted and the
    // caller must write nothing to the record.
    if (!UserData::current || UserData::current->cash < cashPerPaint) {
        RewardCashPopup::ShowActive();
        return false;
    }
    UserData::current->cash -= cashPerPaint;
    CurrencyPanelUIController::Refresh();
    return true;
}

std::shared_ptr<CarCustomizeProperty> CustomizeScreenBase::Preview() {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    if (!keeper) return nullptr;
    // A new copy is made on the first edit and again whenever the keeper holds some other record,
    // for example after the garage has changed cars. Otherwise the same copy is returned, so edits
    // add up.
    if (!preview || keeper->property != preview) {
        record = garage->currentCustomizeProperty ? garage->currentCustomizeProperty : keeper->property;
        preview = std::make_shared<CarCustomizeProperty>(*record);
        keeper->property = preview;
    }
    return preview;
}

void CustomizeScreenBase::ShowPreview(bool wheels) {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    if (!keeper) return;
    // Colours and decals need only the materials refreshed; the wheel rebuild below is kept for
    // changed wheel, rim or tire ids.
    if (!wheels) {
        keeper->UpdateMaterialProperty();
        return;
    }
    // Rebuilding the wheels puts the chassis at its built height: keep where the spring has it.
    Transform* chassis = garage->chassis;
    const Vec3 at = chassis ? chassis->Position() : Vec3(0.0f);
    Velk_CarBuilder::ApplyCustomization(garage->CurrentController());
    if (chassis) chassis->SetPosition(at);
    garage->TurnFrontWheels();
}

void CustomizeScreenBase::EndPreview() {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    // Acts only while the keeper still shows this screen's copy; a keeper that holds another
    // record is left alone. A second call finds no preview and does nothing, so hiding and
    // disabling may both end here.
    if (keeper && preview && keeper->property == preview && record) {
        // Compared before the swap to decide whether the wheels must be rebuilt. After a Commit
        // the ids are equal, so a paid change costs only a material refresh.
        const bool wheels = preview->wheelId != record->wheelId || preview->rimId != record->rimId || preview->tireId != record->tireId;
        keeper->property = record;
        ShowPreview(wheels);
    }
    preview.reset();
}

void CustomizeScreenBase::Confirm(const char* kind) {
    // Paying without having changed anything still needs a preview and its record, so they are
    // made here.
    if (!preview || !record) Preview();
    if (!preview || !record) return;
    // Charged only once there is a record to write to, and before Commit, so no change is stored
    // unpaid. When refused, the screen stays open with its preview.
    if (!Charge()) return;
    Commit(*record, *preview);
    ++confirmed;
    AppEventTracker::PushEvent_CarCustomize(kind, carId);
    Hide();
}

// --- paint ---

void CustomizeColorUIController::Setup() {
    if (costText) costText->text = std::to_string(cashPerPaint);
    if (colorPicker)
        colorPicker->OnColorChanged = [this](const Color& c) {
            if (auto p = Preview()) {
                p->mainColor = c;
                ShowPreview(false);
            }
        };
    InitializeAnimations();
}

void CustomizeColorUIController::OnEnable() {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    if (!keeper || !keeper->property) return;
    // Read before SetColor below, whose callback replaces the keeper's record with the preview
    // copy and writes the picker's rounded colour into it.
    carId = keeper->property->carId;
    startColor = keeper->property->mainColor;
    if (colorPicker) {
        colorPicker->EnsureInitialized();
        colorPicker->SetColor(startColor);
    }
}

void CustomizeColorUIController::OnDisable() { EndPreview(); }

void CustomizeColorUIController::Paint() { Confirm("color"); }

void CustomizeColorUIController::Commit(CarCustomizeProperty& rec, const CarCustomizeProperty& p) {
    startColor = p.mainColor;
    // The handler runs before the record is written, so one that reads the record still finds the
    // old colour.
    if (OnColorApplied) OnColorApplied(p.mainColor);
    rec.mainColor = p.mainColor;
}

// --- decals ---

void CustomizeDecalUIController::Setup() {
    if (costText) costText->text = std::to_string(cashPerPaint);
    if (colorPicker)
        colorPicker->OnColorChanged = [this](const Color& c) {
            if (auto p = Preview()) {
                p->decorColor = c;
                ShowPreview(false);
            }
        };
    if (selectDecalPanel) {
        // The catalogue is looked up on each call, so the names follow a replaced catalogue.
        selectDecalPanel->nameOf = [](int i) {
            const auto& decals = ArchiveAssetCollection::Instance().decals;
            return i >= 0 && i < int(decals.size()) ? decals[size_t(i)].name : std::string("None");
        };
        selectDecalPanel->OnIndexChanged = [this](int i) {
            const auto& decals = ArchiveAssetCollection::Instance().decals;
            if (auto p = Preview(); p && i >= 0 && i < int(decals.size())) {
                p->decalTextureId = decals[size_t(i)].id;
                ShowPreview(false);
            }
        };
    }
    InitializeAnimations();
}

void CustomizeDecalUIController::OnEnable() {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    if (!keeper || !keeper->property) return;
    carId = keeper->property->carId;
    startColor = keeper->property->decorColor;
    startDecal = keeper->property->decalTextureId;
    if (colorPicker) {
        colorPicker->EnsureInitialized();
        colorPicker->SetColor(startColor);
    }
    const auto& catalogue = ArchiveAssetCollection::Instance();
    // No decal and an unknown id both select entry 0. That only sets what the panel shows: the
    // preview keeps its own id until the player steps through the list or, if that id is empty,
    // presses paint.
    const int at = startDecal.empty() ? 0 : std::max(0, catalogue.GetDecalIndex(startDecal));
    if (selectDecalPanel) selectDecalPanel->SetIndex(at, int(catalogue.decals.size()));
}

void CustomizeDecalUIController::OnDisable() { EndPreview(); }

void CustomizeDecalUIController::Paint() {
    // A car with no decal yet shows the first one as soon as the screen confirms.
    if (auto p = Preview(); p && p->decalTextureId.empty() && selectDecalPanel) {
        // Written to the preview, not the record, so that Commit stores it only if the charge
        // succeeds; otherwise it goes away with the preview.
        const auto& decals = ArchiveAssetCollection::Instance().decals;
        if (selectDecalPanel->index >= 0 && selectDecalPanel->index < int(decals.size()))
            p->decalTextureId = decals[size_t(selectDecalPanel->index)].id;
    }
    Confirm("decal");
}

void CustomizeDecalUIController::Commit(CarCustomizeProperty& rec, const CarCustomizeProperty& p) {
    startColor = p.decorColor;
    startDecal = p.decalTextureId;
    rec.decorColor = p.decorColor;
    rec.decalTextureId = p.decalTextureId;
    // The index is -1 when the catalogue has no decal under that id, so the handler has to accept
    // it.
    if (OnApply) OnApply(p.decorColor, ArchiveAssetCollection::Instance().GetDecalIndex(p.decalTextureId));
}

// --- wheels, rims, tires and ride height ---

void CustomizeRimUIController::Setup() {
    if (costText) costText->text = std::to_string(cashPerPaint);
    const auto& catalogue = ArchiveAssetCollection::Instance();
    // The returned function keeps a reference to the catalogue's own list, so Setup() has to run
    // again if the catalogue is replaced. An index outside the list gives an empty name.
    auto names = [](const auto& list) {
        return [&list](int i) { return i >= 0 && i < int(list.size()) ? list[size_t(i)].name : std::string(); };
    };
    if (selectWheelPanel) {
        selectWheelPanel->nameOf = names(catalogue.wheels);
        selectWheelPanel->OnIndexChanged = [this](int i) { ChangeWheel(i); };
    }
    if (selectRimPanel) {
        selectRimPanel->nameOf = names(catalogue.rims);
        selectRimPanel->OnIndexChanged = [this](int i) { ChangeRim(i); };
    }
    if (selectTirePanel) {
        selectTirePanel->nameOf = names(catalogue.tires);
        selectTirePanel->OnIndexChanged = [this](int i) { ChangeTire(i); };
    }
    if (distanceSlider) distanceSlider->OnValueChanged = [this](float v) { OnSuspensionChange(v); };
    InitializeAnimations();
}

// The current parts and ride height are read on each Show, where the paint and decal screens do
// this in OnEnable.
void CustomizeRimUIController::Show() {
    AnimatedUIController::Show();
    OnUIShow();
}

void CustomizeRimUIController::Hide() {
    AnimatedUIController::Hide();
    OnUIHide();
}

void CustomizeRimUIController::OnDisable() { EndPreview(); }

void CustomizeRimUIController::OnUIShow() {
    CarCustomizeKeeper* keeper = garage ? garage->CurrentKeeper() : nullptr;
    if (!keeper || !keeper->property) return;
    const auto& catalogue = ArchiveAssetCollection::Instance();
    const CarCustomizeProperty& r = *keeper->property;
    carId = r.carId;
    // An id the catalogue does not know selects entry 0 for display only; the record keeps its id
    // unless the player picks another part.
    startWheelIndex = wheelIndex = std::max(0, catalogue.GetWheelIndex(r.wheelId));
    startRimIndex = rimIndex = std::max(0, catalogue.GetRimIndex(r.rimId));
    startTireIndex = tireIndex = std::max(0, catalogue.GetTireIndex(r.tireId));
    startSuspension = suspension = r.suspension;
    if (selectWheelPanel) selectWheelPanel->SetIndex(wheelIndex, int(catalogue.wheels.size()));
    if (selectRimPanel) selectRimPanel->SetIndex(rimIndex, int(catalogue.rims.size()));
    if (selectTirePanel) selectTirePanel->SetIndex(tireIndex, int(catalogue.tires.size()));
    if (distanceSlider) {
        // The handler is set aside while the slider is placed, so that merely opening the screen
        // makes no preview and does not move the car.
        auto keep = std::move(distanceSlider->OnValueChanged);
        distanceSlider->SetNormalizedValue(suspension);
        distanceSlider->OnValueChanged = std::move(keep);
    }
    if (textSuspension) textSuspension->text = std::to_string(int(std::lround(suspension * 100.0f))) + " mm";
}

// The height is put back before EndPreview, because OnSuspensionChange calls Preview() and would
// otherwise leave a fresh copy in the keeper after the clean-up.
void CustomizeRimUIController::OnUIHide() {
    // Unconfirmed changes go back: the record was never touched, the display car shows it again.
    if (suspension != startSuspension) OnSuspensionChange(startSuspension);
    wheelIndex = startWheelIndex;
    rimIndex = startRimIndex;
    tireIndex = startTireIndex;
    EndPreview();
}

// An index outside the list changes neither the selection nor the preview. Only wheelId is
// replaced, so the rim and tire already chosen are kept; ChangeRim and ChangeTire work the same
// way for their own part.
void CustomizeRimUIController::ChangeWheel(int index) {
    const auto& wheels = ArchiveAssetCollection::Instance().wheels;
    if (index < 0 || index >= int(wheels.size())) return;
    wheelIndex = index;
    if (auto p = Preview()) {
        p->wheelId = wheels[size_t(index)].id;
        ShowPreview(true);
    }
}

void CustomizeRimUIController::ChangeRim(int index) {
    const auto& rims = ArchiveAssetCollection::Instance().rims;
    if (index < 0 || index >= int(rims.size())) return;
    rimIndex = index;
    if (auto p = Preview()) {
        p->rimId = rims[size_t(index)].id;
        ShowPreview(true);
    }
}

void CustomizeRimUIController::ChangeTire(int index) {
    const auto& tires = ArchiveAssetCollection::Instance().tires;
    if (index < 0 || index >= int(tires.size())) return;
    tireIndex = index;
    if (auto p = Preview()) {
        p->tireId = tires[size_t(index)].id;
        ShowPreview(true);
    }
}

// Runs for every slider movement, so it moves the displayed car through the garage and skips the
// costly wheel rebuild. The value runs from 0 to 1 and is shown as 0 to 100: 0.37 reads "37 mm".
void CustomizeRimUIController::OnSuspensionChange(float value) {
    suspension = Math::Clamp01(value);
    if (auto p = Preview()) p->suspension = suspension;
    if (garage) garage->SetSuspensionPreview(suspension);
    if (textSuspension) textSuspension->text = std::to_string(int(std::lround(suspension * 100.0f))) + " mm";
}

void CustomizeRimUIController::Apply() {
    // Written once more because Preview() may just have made a new copy from the record, which
    // would not have the slider's height.
    if (auto p = Preview()) p->suspension = suspension;
    Confirm("wheel");
}

void CustomizeRimUIController::Commit(CarCustomizeProperty& rec, const CarCustomizeProperty& p) {
    rec.wheelId = p.wheelId;
    rec.rimId = p.rimId;
    rec.tireId = p.tireId;
    rec.suspension = p.suspension;
    // The start values move up to what was paid for. Confirm() hides the screen next, and OnUIHide
    // would otherwise see a difference and put the displayed car back to its old height.
    startWheelIndex = wheelIndex;
    startRimIndex = rimIndex;
    startTireIndex = tireIndex;
    startSuspension = suspension;
}

}  // namespace vantor
