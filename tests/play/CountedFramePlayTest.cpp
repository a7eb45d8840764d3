// A backend that reads no frame data gets the frame counted instead of built: every frame of the
// default level (the open track, gates, both stations with their camera into a texture, the end
// wall and the result panel) has the same statistics either way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/DefaultLevel.h"
#include "app/Modules.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"
#include "engine/render/Backend.h"
#include "engine/render/Renderer.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"

namespace {
using namespace engine;

/// Takes the whole frame list, as a drawing backend does, and draws nothing.
class ReadingBackend final : public render::Backend {
public:
    explicit ReadingBackend(size_t& instances) : instances_(instances) {}
    bool Draws() const override { return false; }
    void Execute(const render::FrameList& frame) override { instances_ += frame.instances.size(); }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

private:
    size_t& instances_;
};

std::vector<render::RenderStats> PlayDefaultLevel(std::unique_ptr<render::Backend> backend) {
    app::RegisterAllComponents();
    Time::Reset();
    Input::Reset();
    Random::Seed(3);
    Log::SetQuiet(true);
    render::UseBackend(std::move(backend));
    std::vector<render::RenderStats> stats;
    {
        Scene scene;
        FrameLoop loop;
        app::InstallModules(loop);
        const LevelSource source = LevelSource::Embedded("default level", embedded::defaultLevel);
        LevelManager::SetStartLevel(source);
        Level::Load(source, scene);
        Time::MarkLevelLoaded();
        // Past the end wall and into the result panel.
        for (int frame = 0; frame < 80 * 30; ++frame) {
            loop.RunFrame(1.0f / 30.0f);
            stats.push_back(render::LastFrameStats());
        }
        RoutineScheduler::Current().Clear();
    }
    render::UseBackend(nullptr);
    Log::SetQuiet(false);
    return stats;
}

TEST(CountedFrame, EveryFrameOfTheDefaultLevelCountsAsItIsBuilt) {
    size_t instances = 0;
    const std::vector<render::RenderStats> built = PlayDefaultLevel(std::make_unique<ReadingBackend>(instances));
    const std::vector<render::RenderStats> counted = PlayDefaultLevel(nullptr);
    ASSERT_GT(instances, 0u) << "the reading backend was handed no instances";
    ASSERT_EQ(built.size(), counted.size());
    int camerasIntoTextures = 0;
    for (size_t i = 0; i < built.size(); ++i) {
        const render::RenderStats &b = built[i], &c = counted[i];
        ASSERT_TRUE(b.drawCalls == c.drawCalls && b.triangles == c.triangles && b.cameras == c.cameras &&
                    b.objects == c.objects)
            << "frame " << i + 1 << ": built " << b.drawCalls << " draw calls, " << b.triangles << " triangles, "
            << b.cameras << " cameras, " << b.objects << " objects; counted " << c.drawCalls << ", " << c.triangles
            << ", " << c.cameras << ", " << c.objects;
        camerasIntoTextures += b.cameras > 1;
    }
    // The station's view into a texture is counted only while it changes: it must have come up.
    EXPECT_GT(camerasIntoTextures, 0);
}

}  // namespace
