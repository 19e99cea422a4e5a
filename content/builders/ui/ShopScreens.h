#pragma once
// The screens around the currencies on the interface toolkit: the currency panel (top right),
// the shop with its three tabs, the test store's confirmation, the cash reward popup and the
// rating popup. Their rules live in game/services/ShopAndPopups; a view component keeps the
// widgets in step with them every frame.
namespace vantor {

class Engine;
class CurrencyPanelUIController;
class ShopUIController;
class RewardCashPopup;
class RateGamePopup;
class SceneObject;

struct ShopScreens {
    CurrencyPanelUIController* panel = nullptr;
    ShopUIController* shop = nullptr;
    RewardCashPopup* cashPopup = nullptr;
    RateGamePopup* rate = nullptr;
    SceneObject* panelRoot = nullptr;  // the currency panel's canvas
};

ShopScreens BuildShopScreens(Engine& engine);

}  // namespace vantor
