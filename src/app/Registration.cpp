#include "app/Modules.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/reflect/Description.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "game/GameComponents.h"

namespace app {
using namespace engine;

void RegisterAllComponents() {
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<MeshCollider>("MeshCollider");
    render::RegisterRenderTypes();
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<CanvasScaler>("CanvasScaler");
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Image>("Image");
    RegisterComponent<CanvasGroup>("CanvasGroup");
    RegisterComponent<Button>("Button");
    RegisterComponent<Animator>("Animator");
    RegisterComponent<ParticleEffect>("ParticleEffect");
    UI::RegisterScriptEvents();
    game::RegisterComponents();
    Level::RegisterSetting("input", Input::ReadSettings);
}

void InstallModules(FrameLoop& loop) {
    loop.AddHook(FramePhase::Input, [] { Input::BeginFrame(Time::DeltaTime()); });
    loop.AddHook(FramePhase::Input, [] { UI::BeginFrame(); });
    loop.AddHook(FramePhase::Physics, [] { Physics::ReportTriggers(); });
    loop.AddHook(FramePhase::Animation, [] {
        Animator::AdvanceAll(Time::DeltaTime());
        ParticleEffect::SimulateAll(Time::DeltaTime());
    });
    loop.AddHook(FramePhase::Render, [] {
        UI::Draw();
        ParticleEffect::SubmitAll();
    });
    loop.AddHook(FramePhase::LevelLoad, [] { LevelManager::PerformPendingLoad(Scene::Current()); });
    // Last: it draws what the modules above submitted to the render queue this frame.
    render::InstallRenderer(loop);
}

}  // namespace app
