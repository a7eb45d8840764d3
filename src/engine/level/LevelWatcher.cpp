#include "engine/level/LevelWatcher.h"

#include <system_error>

#include "engine/core/Log.h"
#include "engine/level/Level.h"
#include "engine/level/LevelManager.h"

namespace engine {

LevelWatcher::Stamp LevelWatcher::StampOf(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

void LevelWatcher::Refresh() {
    const auto& files = Level::FilesRead();
    // The running level's list, reused: a reload reads the same files again.
    watched_.resize(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        watched_[i].path = files[i];
        watched_[i].stamp = StampOf(files[i]);
    }
}

bool LevelWatcher::Changed() const {
    for (const Watched& w : watched_)
        if (StampOf(w.path) != w.stamp) return true;
    return false;
}

void LevelWatcher::Acknowledge() {
    for (Watched& w : watched_) w.stamp = StampOf(w.path);
}

void LevelWatcher::Poll(Scene& scene) {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextPoll_) return;
    nextPoll_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(settings_.pollSeconds));
    PollNow(scene);
}

void LevelWatcher::PollNow(Scene& scene) {
    if (watched_.empty() || watched_.front().path != Level::Running().file) {
        // First look, or the game loaded another level: watch what runs now.
        Refresh();
        return;
    }
    if (!Changed()) return;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a failed reload loads this text again
    const LevelSource running = Level::Running();
    LevelSource candidate;
    try {
        candidate = LevelSource::FromFile(running.file);
        candidate.name = running.name;
        Level::Check(candidate);
    } catch (const LevelError& e) {
        // Kept until the next change; the running level goes on.
        Acknowledge();
        error_ = e.what();
        Log::Error(error_ + " (the running level is kept)");
        return;
    }
    try {
        Level::Reload(scene, candidate);
        LevelManager::SetStartLevel(candidate);
        error_.clear();
        ++reloads_;
        Log::Info("reloaded " + ShownPath(candidate.name));
    } catch (const LevelError& e) {
        // Checked a moment ago; a file changed in between. Back to the text that ran.
        error_ = e.what();
        Log::Error(error_ + " (the previous text is loaded again)");
        Level::Reload(scene, running);
    }
    Refresh();
}

}  // namespace engine
