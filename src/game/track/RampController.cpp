/*
 * Runs a ramp that changes the avatar's forward speed while the two touch. OnStart settles the
 * direction and everything that follows from it: the speed factor, the colour and the texture's
 * orientation. After that OnUpdate just scrolls the stored material and OnTriggerStay passes on
 * the stored factor.
 */
#include "game/track/RampController.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "game/player/PlayerMovement.h"

namespace game {
using namespace engine;

void RampController::OnCreate() {
    // The arrows' colour and scroll go into the ramp's own material: copied while the pool fills,
    // not when the ramp first shows.
    if (MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>(); renderer && renderer->materialCount() > 1)
        renderer->material(1);
}

void RampController::OnStart() {
    Transform& t = transform();
    t.SetParent(nullptr, true);
    Vec3 p = t.position();
    p.x = 0.0f;
    t.SetPosition(p);
    // Has to come before the material is set up, since both colour and texture scale are read from
    // dir.
    ChooseDirection(Random::Value());
    MeshRenderer* renderer = gameObject().GetComponent<MeshRenderer>();
    mat = renderer && renderer->materialCount() > 1 ? renderer->material(1) : nullptr;
    if (!mat) return;
    const size_t colour = dir == 1 ? 1 : 0;
    // A colour list that is too short leaves the material's own colour in place.
    if (colour < col.size()) mat->SetColor(col[colour]);
    // Mirrored along V on +1 ramps, so the same scroll runs the other way there.
    mat->mainTextureScale = Vec2(1.0f, float(-dir));
}

void RampController::ChooseDirection(float v) {
    if (v > 0.5f) {
        dir = 1;
        dragSpeed = posSpeed;
    } else {
        dir = -1;
        dragSpeed = negSpeed;
    }
}

void RampController::OnUpdate() {
    // Scaled by the frame time, so the scroll rate does not depend on the frame rate.
    if (mat) mat->mainTextureOffset.y -= speed * Time::DeltaTime();
}

void RampController::OnTriggerStay(Collider& other) {
    // Other colliders that touch the ramp are ignored.
    if (!other.gameObject().CompareTag("Player") || !PlayerMovement::instance) return;
    PlayerMovement::instance->speedMul = dragSpeed;
}

void RampController::Describe(Description<RampController>& d) {
    d.Field("speed", &RampController::speed);
    d.Field("negSpeed", &RampController::negSpeed);
    d.Field("posSpeed", &RampController::posSpeed);
    d.Field("col", &RampController::col);
    d.State("dragSpeed", &RampController::dragSpeed);
    d.State("mat", &RampController::mat);
    d.State("dir", &RampController::dir);
}

}  // namespace game
