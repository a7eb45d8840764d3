/*
 * Hands the two animation components to the engine's registration, each under its own type name
 * string.
 */
#include "engine/anim/RegisterTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/reflect/Description.h"

namespace engine::anim {

void RegisterTypes() {
    RegisterComponent<Animator>("Animator");
    RegisterComponent<ParticleEffect>("ParticleEffect");
}

}  // namespace engine::anim
