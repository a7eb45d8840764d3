// The level designer's inspector, drawn over the game with the developer overlay: the scene
// tree with a filter, the selected object's described fields edited in place (through the
// same readers a level load uses), its operations as buttons, pause / single step / time
// scale, the frame's cost, the hot reload's error, and "Save values", which writes the edited
// designer fields back into the level file and nothing else. It knows no component type: all
// of it comes from the types' descriptions.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {
class Component;
class FrameLoop;
class SceneObject;
}  // namespace engine

namespace engine::tools {

struct TuningPanelSettings {
    /// Shown from the first frame (F1 toggles it).
    bool open = false;
    /// Drawn into frames captured with --capture too (tests that look at the inspector).
    bool showInCaptures = false;
};

class TuningPanel {
public:
    explicit TuningPanel(TuningPanelSettings settings = {});
    ~TuningPanel();
    TuningPanel(const TuningPanel&) = delete;
    TuningPanel& operator=(const TuningPanel&) = delete;

    /// Adds the overlay's frame work to FramePhase::Input; call after the engine's modules are
    /// installed, so it reads this frame's input and runs before anything updates.
    void Install(FrameLoop& loop);

    /// The frame time the game should run with: 0 while paused (a single step runs one frame
    /// of `measured`), else `measured` times the time scale.
    float GameDeltaTime(float measured);

    bool open() const;
    void SetOpen(bool open);
    void Select(SceneObject* object);
    SceneObject* selected() const;

    /// Where the hot reload's current error comes from (shown whenever it is not empty).
    void SetReloadError(std::function<std::string()> source);
    /// Runs after "Save values" wrote the level file (the watcher then skips its own write).
    void SetOnSaved(std::function<void()> onSaved);

    /// Edits not yet saved, by the JSON pointer of the field in the level file, in file form.
    const std::map<std::string, nlohmann::ordered_json>& edits() const;
    /// What a widget does: sets the field through FieldEdit and, when the object came from the
    /// level file, keeps the edit for "Save values". Returns "" or the loader's message.
    std::string Edit(Component& component, std::string_view field, const nlohmann::ordered_json& value);
    /// Writes the edits into the running level's file, changing nothing else in it.
    /// Returns "" or what went wrong; the edits are kept when it fails.
    std::string SaveValues();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::tools
