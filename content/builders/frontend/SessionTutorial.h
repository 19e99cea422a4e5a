#pragma once
// The first-run tutorial over the level session: each step starts when the session reaches
// it (the carousel opens, a character is chosen, the character is in a car).
namespace vantor {

class Engine;
class Vantor;
class UITutorialController;
class SceneObject;

// The tutorial overlay pointing at the carousel's choose button, the enter-car button and the
// driving controls of the track screens.
UITutorialController* BuildTutorialOverlay(Engine& engine, SceneObject* chooseButton, SceneObject* enterCarButton,
                                           SceneObject* gasPedal);

// Null when the tutorial does not run (the remote flag off, or not the first level of the
// first run).
UITutorialController* AttachSessionTutorial(Engine& engine, Vantor* session, bool tutorialEnabled);

}  // namespace vantor
