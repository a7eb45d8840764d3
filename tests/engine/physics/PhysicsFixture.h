// A tiny collision world for physics tests: boxes and spheres placed in one call, and a log of
// the trigger reports every component receives.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "support/SceneFixture.h"

namespace physics_test {

/// Writes every trigger report it receives as "receiver enter other" / "receiver stay other".
class TriggerLog : public engine::Component {
public:
    static inline std::vector<std::string>* journal = nullptr;
    void OnTriggerEnter(engine::Collider& other) override { Note("enter", other); }
    void OnTriggerStay(engine::Collider& other) override { Note("stay", other); }

private:
    void Note(const char* what, engine::Collider& other) {
        if (journal) journal->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
};

class PhysicsFixture : public testing_support::SceneFixture {
protected:
    PhysicsFixture() { TriggerLog::journal = &reports; }
    ~PhysicsFixture() override { TriggerLog::journal = nullptr; }

    engine::BoxCollider& Box(const std::string& name, engine::Vec3 position, engine::Vec3 size = engine::Vec3(1.0f),
                             int layer = 0, bool trigger = false) {
        engine::SceneObject& o = Make(name);
        o.SetLayer(layer);
        o.transform().SetLocalPosition(position);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return box;
    }

    engine::SphereCollider& Sphere(const std::string& name, engine::Vec3 position, float radius, int layer = 0,
                                   bool trigger = false) {
        engine::SceneObject& o = Make(name);
        o.SetLayer(layer);
        o.transform().SetLocalPosition(position);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = trigger;
        return sphere;
    }

    /// Reports since the last call.
    std::vector<std::string> TakeReports() {
        std::vector<std::string> taken;
        taken.swap(reports);
        return taken;
    }

    static std::string NameOf(const engine::Collider* c) { return c ? c->gameObject().name() : "(none)"; }

    std::vector<std::string> reports;
};

using Lines = std::vector<std::string>;

}  // namespace physics_test
