#pragma once
// The characters' clips, made in code from poses sampled over time: idle, walk and run,
// "T-Pose", the fall and writhe pair, the eight dances, and the parachute's "Open".
#include <map>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace vantor {

// Every built-in clip by name.
const std::map<std::string, AnimationClipPtr, std::less<>>& CharacterClips();
AnimationClipPtr FindCharacterClip(std::string_view name);
// The dance states in the order the session uses them.
const std::vector<std::string>& DanceNames();

}  // namespace vantor
