/*
 * Keeps the bot, the recorder and the report as optional objects: Open creates those the options
 * ask for, and the other methods skip one that is null. Open must therefore run before the two
 * install calls, which test the pointers once and add hooks for what they find. The hooks do the
 * work of each frame, and Close turns what the report gathered into two files.
 */
#include "app/RunAids.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Time.h"
#include "engine/input/InputRecorder.h"
#include "engine/reflect/ReadContext.h"
#include "engine/scene/FrameLoop.h"
#include "game/bot/PlayBot.h"
#include "game/bot/ReportPage.h"
#include "game/bot/RunReport.h"

namespace app {
using namespace engine;

struct RunAids::Impl {
    // A reference, not a copy: the Options passed to the constructor must outlive this object.
    const Options& o;
    std::optional<uint64_t> seed;
    std::unique_ptr<game::PlayBot> bot;
    std::unique_ptr<InputRecorder> recorder;
    std::unique_ptr<game::RunReport> report;
};

RunAids::RunAids(const Options& options) : impl_(new Impl{options, {}, {}, {}, {}}) {}
RunAids::~RunAids() = default;

bool RunAids::NeedsSeed() const { return impl_->o.bot || !impl_->o.record.empty(); }

std::string RunAids::Open(std::optional<uint64_t> seed) {
    Impl& s = *impl_;
    s.seed = seed;
    if (s.o.bot) s.bot = std::make_unique<game::PlayBot>(seed.value_or(0));
    if (!s.o.report.empty()) s.report = std::make_unique<game::RunReport>();
    if (!s.o.record.empty()) {
        s.recorder = std::make_unique<InputRecorder>();
        if (std::string problem = s.recorder->Open(s.o.record, seed.value_or(0)); !problem.empty())
            return engine::ShownPath(s.o.record) + ": " + problem;
    }
    return {};
}

void RunAids::InstallBeforeModules(FrameLoop& loop) {
    // The hooks capture this, so the object must still exist whenever the loop runs a frame.
    if (impl_->bot) loop.AddHook(FramePhase::Input, [this] { impl_->bot->Frame(); });
}

void RunAids::InstallAfterModules(FrameLoop& loop) {
    if (impl_->recorder)
        loop.AddHook(FramePhase::Input, [this] { impl_->recorder->RecordFrame(Time::Elapsed(), Time::DeltaTime()); });
    // Before deferred destruction and level loads: the frame's outcome is still in the scene.
    if (impl_->report) loop.AddHook(FramePhase::Render, [this] { impl_->report->Frame(); });
}

bool RunAids::recordingFailed() const { return impl_->recorder && impl_->recorder->failed(); }

std::string RunAids::Close(const std::string& levelName) {
    Impl& s = *impl_;
    if (!s.report) return {};
    const nlohmann::ordered_json report = s.report->Finish(levelName, s.seed, s.o.bot);
    std::string base = s.o.report;
    // Drops a given ending so it is not doubled: "run.json" and "run" both yield run.json and
    // run.html. A bare ".json" has no name before the ending and stays whole.
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".json") == 0) base.resize(base.size() - 5);
    const std::string pages[2][2] = {{base + ".json", report.dump(1) + "\n"},
                                     {base + ".html", game::ReportPage::Run(report)}};
    for (const auto& [file, text] : pages) {
        std::ofstream out(file, std::ios::binary);
        out << text;
        // Closing flushes the buffer, so a late write error shows in the test below.
        out.close();
        if (!out) return engine::ShownPath(file) + ": cannot be written";
    }
    return {};
}

}  // namespace app
