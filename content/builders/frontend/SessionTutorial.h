#pragma once
// The first-run tutorial over the level session: each step starts when the session reaches
// it (the carousel opens, a character is chosen, the character is in a car).
namespace vantor {

class Engine;
class Vantor;
class UITutorialController;

// Null when the tutorial does not run (the remote flag off, or not the first level of the
// first run).
UITutorialController* AttachSessionTutorial(Engine& engine, Vantor* session, bool tutorialEnabled);

}  // namespace vantor
