#pragma once
#include "engine/scene/Component.h"

namespace vantor {

// The one component that writes the save: it loads the document and the stored music and
// effect volumes when created, and writes them back when the app is paused or quits.
class SerializeEventHandler : public Component {
public:
    bool dontDestroyOnLoad = false;

    static constexpr const char* musicKey = "music";
    static constexpr const char* effectKey = "effect";

    void OnCreate() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;
    void SaveData();
};

}  // namespace vantor
