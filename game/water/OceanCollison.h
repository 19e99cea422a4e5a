#pragma once
// The sea's trigger volume: a car body (tag "Vehicle") that touches it gets a contact
// handler that floats it, damps it and kills its engine once it sinks; a ragdoll's hips
// (tag "Muscle") get one that floats the body and loses the character; a fast entry
// splashes. A track reset removes every handler.
#include <map>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vantor {

class AudioSource;
class Collider;
class RagdollController;
class RigidBody;
class ContactWaterHandler;
class WaterFoamCapture;
class ParticleSystem;

class OceanCollison : public Component {
public:
    Ref<AudioSource> sfx;  // the splash
    std::map<const Collider*, Ref<ContactWaterHandler>> contactWaterHandlers;
    float height = 0.0f;   // world height of the surface
    Ref<WaterFoamCapture> waterFoamCapture;
    // Churn round every floating body, for the foam capture (on its "WaterFoam" layer).
    Ref<ParticleSystem> foamParticles;
    float foamPerSecond = 40.0f;
    // The car handler's values (its template).
    float carKillEngineDepth = 1.2f;
    std::vector<Vec3> carFloatPoints;  // in the car body's space; empty: the collider's corners
    std::vector<Vec3> characterFloatPoints;  // in the hips body's space; empty: the hips box's corners

    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;
    void OnTrackReset();
    void OnFrame() override;
    void OnDestroy() override;

    int HandlerCount() const { return static_cast<int>(contactWaterHandlers.size()); }
    ContactWaterHandler* HandlerFor(const Collider& c) const;

private:
    static RagdollController* HipsRagdoll(Collider& c);
    ContactWaterHandler* MakeCarHandler(Collider& other, RigidBody& body);
    ContactWaterHandler* MakeCharacterHandler(Collider& other, RigidBody& body, RagdollController& ragdoll);
    void Register(const Collider& c, ContactWaterHandler* h);
    void Unregister(const Collider& c);
    bool heightRead = false;
    float foamDue = 0.0f;
    uint64_t resetListener = 0;
};

}  // namespace vantor
