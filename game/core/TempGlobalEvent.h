#pragma once

namespace vantor {

// The mode the garage screen is (or was last) opened in: true from the home menu, false in
// play mode after a track was picked on the map.
struct TempGlobalEvent {
    static inline bool garageReady = false;
};

}  // namespace vantor
