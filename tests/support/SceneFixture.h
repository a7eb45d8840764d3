// A tiny headless world of the engine alone: a scene, the frame loop with every engine module's
// hooks (as a headless run has them), a fixed 1/30 s step and a seeded random source. Step(n)
// runs n frames. It registers engine types only; game tests use GameFixture on top.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/physics/Physics.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace testing_support {

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() {
        engine::Time::Reset();
        engine::Input::Reset();
        engine::Random::Seed(1234);
        engine::Log::Clear();
        engine::Log::SetQuiet(true);
        engine::Physics::ResetWorld();
        engine::RegisterEngineTypes();
        engine::InstallEngineModules(loop);
    }
    ~SceneFixture() override {
        engine::RoutineScheduler::Current().Clear();
        scene.Clear();
        engine::Log::SetQuiet(false);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) loop.RunFrame(dt);
    }

    /// Loads level text as if it came from a file named `name`.
    void LoadLevel(const std::string& text, const std::string& name = "test.json") {
        engine::LevelSource source = engine::LevelSource::Embedded(name, text);
        engine::LevelManager::SetStartLevel(source);
        engine::Level::Load(source, scene);
        engine::Time::MarkLevelLoaded();
    }

    engine::SceneObject& Make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return scene.CreateObject(name, parent ? &parent->transform() : nullptr);
    }

    float dt = 1.0f / 30.0f;
    engine::Scene scene;
    engine::FrameLoop loop;
};

}  // namespace testing_support
