// Hot reload of a level file: watches the running level's files (the level and the files it
// read) and, when one changes, checks the new text completely and swaps it in at the end of
// the frame, without restarting the process. A file with errors keeps the running level; its
// message (file, JSON pointer, expectation) is kept for the window and written to the log.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Scene;

class LevelWatcher {
public:
    struct Settings {
        /// Wall-clock seconds between looks at the files' times.
        double pollSeconds = 0.25;
    };

    LevelWatcher() = default;
    explicit LevelWatcher(Settings settings) : settings_(settings) {}

    /// Frame loop, FramePhase::LevelLoad: looks at the files when the poll interval has passed
    /// and reloads `scene` when one changed. Throws LevelError only when a checked level then
    /// fails to build and the previous text cannot be built again either.
    void Poll(Scene& scene);
    /// Looks at the files now, whatever the interval (tests, the inspector's "Reload").
    void PollNow(Scene& scene);
    /// Takes the files as they are now as seen: a file the game wrote itself ("Save values")
    /// does not reload.
    void Acknowledge();

    /// The message of the last change that could not be loaded; empty once one loads.
    const std::string& error() const { return error_; }
    /// Reloads done since the watcher was made.
    int reloads() const { return reloads_; }

private:
    using Stamp = std::optional<std::filesystem::file_time_type>;
    struct Watched {
        std::filesystem::path path;
        Stamp stamp;
    };
    static Stamp StampOf(const std::filesystem::path& path);
    void Refresh();
    bool Changed() const;

    Settings settings_;
    std::vector<Watched> watched_;
    std::chrono::steady_clock::time_point nextPoll_{};
    std::string error_;
    int reloads_ = 0;
};

}  // namespace engine
