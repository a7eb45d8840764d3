/*
 * Wires the engine's modules together: one function runs their type registrations, the other hangs
 * their per-frame work on a frame loop. Hooks of one phase run in the order they were added, so
 * the order of the AddHook calls is part of the behaviour. The hooks capture nothing: each looks
 * up the delta time or the current scene when it runs, not when it is installed.
 */
#include "engine/Engine.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/RegisterTypes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/RegisterTypes.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/RegisterTypes.h"
#include "engine/level/LevelManager.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RegisterTypes.h"
#include "engine/render/RegisterTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RegisterTypes.h"
#include "engine/ui/UI.h"

namespace engine {

void RegisterEngineTypes() {
    physics::RegisterTypes();
    render::RegisterTypes();
    ui::RegisterTypes();
    anim::RegisterTypes();
    input::RegisterTypes();
    audio::RegisterTypes();
}

void InstallEngineModules(FrameLoop& loop) {
    // Added ahead of the other Input hooks, so that the M key test below sees the keys of this
    // frame and not of the last.
    loop.AddHook(FramePhase::Input, [] { Input::BeginFrame(Time::DeltaTime()); });
    loop.AddHook(FramePhase::Input, [] { UI::BeginFrame(); });
    loop.AddHook(FramePhase::Input, [] {
        if (Input::GetKeyDown(Key::M)) Audio::ToggleMute();
    });
    loop.AddHook(FramePhase::Physics, [] { Physics::ReportTriggers(); });
    loop.AddHook(FramePhase::Animation, [] {
        Animator::AdvanceAll(Time::DeltaTime());
        ParticleEffect::SimulateAll(Time::DeltaTime());
    });
    loop.AddHook(FramePhase::Render, [] {
        UI::Draw();
        ParticleEffect::SubmitAll();
    });
    // After everything that plays a sound this frame: the frame's samples hold its sounds.
    loop.AddHook(FramePhase::Render, [] { Audio::EndFrame(Time::DeltaTime()); });
    loop.AddHook(FramePhase::LevelLoad, [] { LevelManager::PerformPendingLoad(Scene::Current()); });
    // Last: it draws what the modules above submitted to the render queue this frame.
    render::InstallRenderer(loop);
}

}  // namespace engine
