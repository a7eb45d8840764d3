/*
 * Draws a live editor over the running scene: an object tree, the selected object's fields and
 * operations, time controls and level reload errors. A hook in the input phase runs Frame, which
 * builds the windows between the overlay's BeginFrame and EndFrame. Field widgets read their value
 * as JSON and send changes through Apply to Edit, which sets the live component and, where it has
 * a place in the level file, records the new value by JSON pointer. Save patches the recorded
 * values into the file's text. Pause, step and time scale act only through GameDeltaTime, which
 * the game's clock has to ask.
 */
#include "engine/tools/TuningPanel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/level/FieldEdit.h"
#include "engine/level/Level.h"
#include "engine/level/LevelText.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/ReadContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/tools/DevOverlay.h"

// Index of this file:
// [SECTION] values in file form
// [SECTION] state
// [SECTION] field widgets
// [SECTION] windows
// [SECTION] public API

namespace engine::tools {
namespace {
using Json = nlohmann::ordered_json;
using Kind = FieldHint::Kind;

// [SECTION] values in file form

/// The dump's form of a value in the file's: references lose their ids and name their target
/// from the root, as the file can read them wherever the field sits.
Json FileForm(const Json& v) {
    // Only an object of exactly `ref` and `id` counts as a reference: {"ref": "Level/Door", "id":
    // 12} becomes {"ref": "/Level/Door"}, while a path starting with "template:" keeps its form.
    if (v.is_object()) {
        if (v.size() == 2 && v.contains("ref") && v.contains("id") && v["ref"].is_string()) {
            const std::string path = v["ref"].get<std::string>();
            return Json{{"ref", path.rfind("template:", 0) == 0 ? path : "/" + path}};
        }
        // Records and lists are rebuilt member by member, so a reference nested at any level is
        // converted too. The ordered Json type keeps the members in their order.
        Json out = Json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = FileForm(it.value());
        return out;
    }
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json& e : v) out.push_back(FileForm(e));
        return out;
    }
    return v;
}

// Half a percent of the value per pixel, but at least 0.01 so that a zero can be dragged away from
// zero: 100 moves by 0.5 a pixel, 0.5 by 0.01.
float DragSpeed(float v) { return std::max(std::abs(v) * 0.005f, 0.01f); }

}  // namespace

// [SECTION] state

struct TuningPanel::Impl {
    TuningPanelSettings settings;
    DevOverlay overlay;
    bool open = false;
    // Set at the first opening, so the default selection is made only once.
    bool everOpened = false;
    // The key's state in the last frame; a toggle needs the change from up to down, not the key
    // being held.
    bool f1WasDown = false;
    Ref<SceneObject> selected;
    // A reload replaces every object: the selection is found again by its path.
    std::string selectedPath;
    // The level text the edits were made against; a reload of another text drops them.
    std::string editedText;
    // Part of a path, in either case of letters; when empty, the tree is shown instead of a flat
    // list.
    std::string filter;
    // Time controls.
    bool paused = false;
    // Set by the step button and used up by the next GameDeltaTime call.
    bool stepPending = false;
    float timeScale = 1.0f;
    // Text widgets keep their text while the designer types; others show the live value.
    std::unordered_map<std::string, std::string> texts;
    // The key in `texts` of the field being typed into; empty when there is none.
    std::string activeText;
    std::string status;
    bool statusIsError = false;
    // JSON pointer to value in file form. A second edit of the same field replaces the first, so a
    // long drag leaves one entry.
    std::map<std::string, Json> edits;
    // May be unset; an empty result means the last reload had no error.
    std::function<std::string()> reloadError;
    std::function<void()> onSaved;
    // 3D picking: a press and release in place, outside the overlay's windows.
    bool mouseWasDown = false;
    Vec2 pressAt{0.0f};
    // Scratch list for walks over the scene. Each user clears and fills it before reading, as the
    // pointers are not kept valid between frames.
    std::vector<SceneObject*> objects;

    void Frame();
    void Pick();
    void SceneWindow(Scene& scene);
    void TreeNode(SceneObject& o);
    void ObjectWindow(Scene& scene);
    void ComponentFields(Scene& scene, Component& c, const DescribedType& type);
    /// One field's widget, by the kind of field.
    void Field(Scene& scene, Component& c, const FieldInfo& f);
    void StateField(const Json& v, const char* label);
    void BoolField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void IntField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void FloatField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void VectorField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void ColorField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void EnumField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void LayerMaskField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void RefField(Scene& scene, Component& c, const FieldInfo& f, const Json& v, const char* label);
    void CurveField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void TextField(Component& c, const FieldInfo& f, const Json& v, const char* label);
    void Operations(Component& c, const DescribedType& type);
    void StatsWindow();
    void ReloadErrorWindow();
    std::string Edit(Component& c, std::string_view field, const Json& value);
    bool Apply(Component& c, const FieldInfo& f, const Json& value);
    std::string Save();
    std::string& Text(const std::string& key, const std::string& current);
    // Replaces the one status line; errors go to the log as well.
    void Status(std::string text, bool error) {
        status = std::move(text);
        statusIsError = error;
        if (error) Log::Error(status);
    }
};

// Returns an empty string on success, else the reason, in which case nothing is recorded. A
// component without a pointer into the level file is changed in the running game only.
std::string TuningPanel::Impl::Edit(Component& c, std::string_view field, const Json& value) {
    std::string error = FieldEdit::Set(c, field, value);
    if (!error.empty()) return error;
    const std::string pointer = FieldEdit::ComponentPointer(c);
    if (pointer.empty()) return {};
    // The first edit of a batch fixes which text the batch belongs to; Frame drops the batch when
    // the running level's text differs from it.
    if (edits.empty()) editedText = Level::Running().text;
    // Read back from the component rather than taken from `value`, so the file gets what the field
    // really holds after the set.
    edits[pointer + "/" + PointerToken(field)] = FileForm(FieldEdit::Get(c, field));
    return {};
}

// Edit for the widgets: the outcome goes to the status line, which also tells the designer when a
// change cannot be saved.
bool TuningPanel::Impl::Apply(Component& c, const FieldInfo& f, const Json& value) {
    const std::string error = Edit(c, f.name, value);
    if (!error.empty()) {
        Status(error, true);
        return false;
    }
    if (FieldEdit::ComponentPointer(c).empty())
        Status(f.name + " changed (this object is not in the level file: not saved)", false);
    else
        Status(f.name + " changed", false);
    return true;
}

// Returns an empty string on success, else the reason. Every failure leaves `edits` as it was, so
// the save can be tried again. The file is read afresh and only the edited values are replaced in
// its text.
std::string TuningPanel::Impl::Save() {
    const std::filesystem::path file = Level::Running().file;
    if (file.empty()) return "the running level is built in: there is no file to save into";
    std::ifstream in(file, std::ios::binary);
    if (!in) return ShownPath(file.string()) + ": cannot be read";
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // All values go into the text in memory first; one that cannot be placed ends the save before
    // anything is written.
    for (const auto& [pointer, value] : edits)
        if (std::string problem = LevelText::SetValue(text, pointer, value); !problem.empty())
            return ShownPath(Level::Running().name) + ": " + problem + " (nothing saved)";
    // Written beside and renamed over: an editor or the watcher never sees half a file.
    const std::filesystem::path temp = file.string() + ".saving";
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        // Closed before the test, because buffered output may fail only when it is flushed, as on
        // a full disk. The rename also needs the file closed on some platforms.
        out.close();
        if (!out) return ShownPath(temp.string()) + ": cannot be written";
    }
    std::error_code ec;
    // The error_code form reports a failure as a message instead of throwing out of the frame.
    std::filesystem::rename(temp, file, ec);
    if (ec) return ShownPath(file.string()) + ": cannot be replaced: " + ec.message();
    // Cleared before the callback. When the saved file is then reloaded with its new text, Frame
    // finds no edits and does not report them as dropped.
    edits.clear();
    if (onSaved) onSaved();
    return {};
}

// Overwrites the stored text with the live value in each frame unless this key is being typed
// into. The reference stays valid while other keys are added, as unordered_map does not move its
// elements.
std::string& TuningPanel::Impl::Text(const std::string& key, const std::string& current) {
    std::string& text = texts[key];
    if (activeText != key) text = current;
    return text;
}

// [SECTION] field widgets

void TuningPanel::Impl::Field(Scene& scene, Component& c, const FieldInfo& f) {
    const Json v = f.write(c);
    const char* label = f.name.c_str();
    ImGui::PushID(f.name.c_str());
    // Tested before the kind, so a state field gets no editor whatever its type. This early return
    // needs its own PopID.
    if (f.isState) {
        StateField(v, label);
        ImGui::PopID();
        return;
    }
    switch (f.hint.kind) {
        case Kind::Bool:
            BoolField(c, f, v, label);
            break;
        case Kind::Int:
            IntField(c, f, v, label);
            break;
        case Kind::Float:
            FloatField(c, f, v, label);
            break;
        case Kind::Vec2:
        case Kind::Vec3:
        case Kind::Rotation:
            VectorField(c, f, v, label);
            break;
        case Kind::Color:
            ColorField(c, f, v, label);
            break;
        case Kind::Enum:
            EnumField(c, f, v, label);
            break;
        case Kind::LayerMask:
            LayerMaskField(c, f, v, label);
            break;
        case Kind::Ref:
            RefField(scene, c, f, v, label);
            break;
        case Kind::Curve:
            CurveField(c, f, v, label);
            break;
        case Kind::String:
        case Kind::Other:
            TextField(c, f, v, label);
            break;
    }
    ImGui::PopID();
}

void TuningPanel::Impl::StateField(const Json& v, const char* label) {
    // Working fields: what the game is doing, never set by hand.
    const std::string text = v.is_string() ? v.get<std::string>() : LevelText::Format(v);
    ImGui::TextDisabled("%s", label);
    // Values start at 40% of the window's width, in line with each other however long the labels
    // are.
    ImGui::SameLine(ImGui::GetWindowWidth() * 0.4f);
    // Longer text is cut to 117 characters and three dots, 120 in all. The temporary string lives
    // until the call ends, so its c_str() can be passed directly.
    ImGui::TextDisabled("%s", text.size() > 120 ? (text.substr(0, 117) + "...").c_str() : text.c_str());
}

void TuningPanel::Impl::BoolField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // A value that is not a boolean shows as unchecked, and is left alone until the box is
    // clicked.
    bool b = v.is_boolean() && v.get<bool>();
    if (ImGui::Checkbox(label, &b)) Apply(c, f, b);
}

void TuningPanel::Impl::IntField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // At 0.2 per pixel, five pixels of drag change the value by one.
    int i = v.is_number() ? v.get<int>() : 0;
    if (ImGui::DragInt(label, &i, 0.2f)) Apply(c, f, i);
}

void TuningPanel::Impl::FloatField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    float x = v.is_number() ? v.get<float>() : 0.0f;
    // Equal bounds of 0 and 0 mean no limits to ImGui. The speed follows the current value, so a
    // drag gets faster as the number grows.
    if (ImGui::DragFloat(label, &x, DragSpeed(x), 0.0f, 0.0f, "%.3f")) Apply(c, f, x);
}

void TuningPanel::Impl::VectorField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    float xyz[3] = {0, 0, 0};
    // Takes at most three numbers; components missing from the value stay 0.
    for (size_t i = 0; i < v.size() && i < 3; ++i) xyz[i] = v[i].get<float>();
    // Rotations drag at a fixed 0.5 per pixel. Other vectors use one speed for all components,
    // from the larger of x and y: (2, -40, 0) gives 0.2.
    const float speed = f.hint.kind == Kind::Rotation ? 0.5f : DragSpeed(std::max(std::abs(xyz[0]), std::abs(xyz[1])));
    const bool changed = f.hint.kind == Kind::Vec2 ? ImGui::DragFloat2(label, xyz, speed, 0, 0, "%.3f")
                                                   : ImGui::DragFloat3(label, xyz, speed, 0, 0, "%.3f");
    if (changed) {
        // The array's length follows the kind, two numbers for Vec2 and three for the others.
        Json out = Json::array({xyz[0], xyz[1]});
        if (f.hint.kind != Kind::Vec2) out.push_back(xyz[2]);
        Apply(c, f, out);
    }
}

void TuningPanel::Impl::ColorField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // Missing components stay 1, so a colour of three numbers shows as opaque.
    float rgba[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size() && i < 4; ++i) rgba[i] = v[i].get<float>();
    if (ImGui::ColorEdit4(label, rgba, ImGuiColorEditFlags_Float))
        Apply(c, f, Json::array({rgba[0], rgba[1], rgba[2], rgba[3]}));
}

void TuningPanel::Impl::EnumField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // A value that is not a string gives an empty preview and no highlighted entry.
    const std::string current = v.is_string() ? v.get<std::string>() : "";
    if (ImGui::BeginCombo(label, current.c_str())) {
        for (std::string_view name : f.hint.names) {
            // ImGui needs a terminated string, which a string_view does not promise.
            const std::string n(name);
            if (ImGui::Selectable(n.c_str(), n == current)) Apply(c, f, n);
        }
        ImGui::EndCombo();
    }
}

void TuningPanel::Impl::LayerMaskField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    if (ImGui::TreeNode(label, "%s  %s", label, LevelText::Format(v).c_str())) {
        for (int i = 0; i < Layers::kCount; ++i) {
            const std::string& name = Layers::LayerToName(i);
            // Layers without a name cannot be written by name, so they get no box.
            if (name.empty()) continue;
            bool on = std::find(v.begin(), v.end(), Json(name)) != v.end();
            if (ImGui::Checkbox(name.c_str(), &on)) {
                // The whole list is rebuilt in layer order, with layer i taken from the box and
                // the rest from `v`: clearing Player in ["Ground", "Player"] sends ["Ground"].
                Json out = Json::array();
                for (int k = 0; k < Layers::kCount; ++k) {
                    const std::string& n = Layers::LayerToName(k);
                    if (n.empty()) continue;
                    const bool was = std::find(v.begin(), v.end(), Json(n)) != v.end();
                    if (k == i ? on : was) out.push_back(n);
                }
                Apply(c, f, out);
            }
        }
        ImGui::TreePop();
    }
}

void TuningPanel::Impl::RefField(Scene& scene, Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // A picker of the objects that can be the target.
    const std::string current = v.is_object() ? v["ref"].get<std::string>() : "None";
    if (ImGui::BeginCombo(label, current.c_str())) {
        // None is written as null, the same value that marks an empty reference when read.
        if (ImGui::Selectable("None", v.is_null())) Apply(c, f, nullptr);
        objects.clear();
        scene.CollectObjects(objects);
        for (SceneObject* t : scene.templates()) objects.push_back(t);
        for (SceneObject* o : objects) {
            // A field without an `accepts` test offers nothing but None.
            if (!f.hint.accepts || !f.hint.accepts(*o)) continue;
            // Compared with `current` as it stands, but applied with a leading "/" unless it names
            // a template, the same form FileForm gives.
            const std::string path = o->Path();
            ImGui::PushID(o);
            if (ImGui::Selectable(path.c_str(), path == current))
                Apply(c, f, Json{{"ref", path.rfind("template:", 0) == 0 ? path : "/" + path}});
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

void TuningPanel::Impl::CurveField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    if (ImGui::TreeNode(label)) {
        std::vector<CurveKey> keys;
        // Each key is four numbers: time, value, in tangent, out tangent.
        for (const Json& k : v)
            keys.push_back({k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>()});
        if (!keys.empty()) {
            const Curve curve(keys);
            float samples[48];
            const float t0 = keys.front().time, t1 = keys.back().time;
            // Dividing by 47 puts the first of the 48 samples on the first key and the last on the
            // last key: for keys at 0 and 2, sample 47 is at time 2.
            for (int i = 0; i < 48; ++i) samples[i] = curve.Evaluate(t0 + (t1 - t0) * float(i) / 47.0f);
            ImGui::PlotLines("##plot", samples, 48, 0, nullptr, FLT_MAX, FLT_MAX, ImVec2(0, 60));
        }
        bool changed = false;
        for (size_t i = 0; i < keys.size(); ++i) {
            ImGui::PushID(int(i));
            // Edits four floats starting at `time`, so CurveKey must keep time, value and the two
            // tangents side by side in this order. `|=` still draws every row after one has
            // changed.
            changed |= ImGui::DragFloat4("key", &keys[i].time, 0.01f, 0, 0, "%.2f");
            ImGui::PopID();
        }
        if (changed) {
            // A curve is one field, so a change to one number sends all its keys.
            Json out = Json::array();
            for (const CurveKey& k : keys) out.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
            Apply(c, f, out);
        }
        ImGui::TreePop();
    }
}

void TuningPanel::Impl::TextField(Component& c, const FieldInfo& f, const Json& v, const char* label) {
    // Strings as they are; everything else (lists, records, assets) as its file JSON.
    const bool plain = f.hint.kind == Kind::String;
    // The component's address keeps fields of the same name on two components apart.
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(&c)) + "/" + f.name;
    std::string& text = Text(key, plain && v.is_string() ? v.get<std::string>() : LevelText::Format(FileForm(v)));
    // True only on Enter, so half-typed text is never applied. Leaving the box without Enter
    // brings back the live value, as Text refreshes it once the key is no longer active.
    if (ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (plain) {
            Apply(c, f, text);
        } else {
            // No callback, no exceptions, comments allowed: bad text comes back as a discarded
            // value, tested below.
            Json parsed = Json::parse(text, nullptr, false, true);
            if (parsed.is_discarded())
                Status(f.name + ": not JSON: " + text, true);
            else
                Apply(c, f, parsed);
        }
    }
    // Runs after the widget, since only then is its focus known. It clears `activeText` only if
    // the key is its own, so a field that has just taken the focus keeps it.
    if (ImGui::IsItemActive())
        activeText = key;
    else if (activeText == key)
        activeText.clear();
}

void TuningPanel::Impl::Operations(Component& c, const DescribedType& type) {
    for (const OperationInfo& op : type.operations()) {
        ImGui::PushID(op.name.c_str());
        Json argument;
        bool call = false;
        if (op.takesArgument) {
            // The "/()" part keeps an operation's text apart from that of a field with the same
            // name.
            const std::string key = std::to_string(reinterpret_cast<uintptr_t>(&c)) + "/()" + op.name;
            // Taken from `texts` directly, not through Text: an argument has no live value to be
            // refreshed from, so it stays between calls.
            std::string& text = texts[key];
            call = ImGui::Button(op.name.c_str());
            ImGui::SameLine();
            ImGui::SetNextItemWidth(-1);
            ImGui::InputTextWithHint("##argument", "argument (JSON)", &text);
            if (call) {
                // An empty box passes null.
                argument = Json::parse(text.empty() ? "null" : text, nullptr, false, true);
                if (argument.is_discarded()) {
                    Status(op.name + ": the argument is not JSON", true);
                    call = false;
                }
            }
        } else {
            call = ImGui::Button(op.name.c_str());
        }
        if (call) {
            try {
                // An operation reading its argument as the wrong type throws a Json exception,
                // which becomes a status message; exceptions of other types pass through.
                op.invoke(c, argument);
                Status(op.name + " called", false);
            } catch (const Json::exception& e) {
                Status(op.name + ": bad argument " + argument.dump() + ": " + e.what(), true);
            }
        }
        ImGui::PopID();
    }
}

// [SECTION] windows

void TuningPanel::Impl::TreeNode(SceneObject& o) {
    const int children = o.transform().childCount();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // A leaf pushes nothing onto ImGui's tree stack, which is why TreePop below runs only for
    // nodes with children.
    if (children == 0) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
    if (selected.Get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
    if (!o.activeSelf()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address is the widget's id, so siblings of the same name open separately and a
    // rename keeps the node open.
    const bool expanded = ImGui::TreeNodeEx(&o, flags, "%s", o.name().c_str());
    if (!o.activeSelf()) ImGui::PopStyleColor();
    // A click on the arrow opens or closes the node without changing the selection.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = &o;
    const std::string& layer = Layers::LayerToName(o.layer());
    // The grey suffix shows only what differs from the defaults, tag Untagged and layer 0.
    if (o.tag() != "Untagged" || o.layer() != 0) {
        ImGui::SameLine();
        ImGui::TextDisabled("%s%s%s", o.tag() != "Untagged" ? o.tag().c_str() : "", o.layer() != 0 ? "  " : "",
                            o.layer() != 0 ? layer.c_str() : "");
    }
    if (expanded && children > 0) {
        for (int i = 0; i < children; ++i) TreeNode(o.transform().GetChild(i).gameObject());
        ImGui::TreePop();
    }
}

void TuningPanel::Impl::SceneWindow(Scene& scene) {
    const float w = float(Screen::Width());
    ImGui::SetNextWindowPos(ImVec2(6, 6), ImGuiCond_FirstUseEver);
    // At most 48% of the screen's width: 192 on a screen 400 wide, 260 on a wide one.
    ImGui::SetNextWindowSize(ImVec2(std::min(260.0f, w * 0.48f), 300), ImGuiCond_FirstUseEver);
    // Begin returns false for a collapsed window; the contents are skipped, but End must be called
    // either way.
    if (ImGui::Begin("Scene")) {
        ImGui::SetNextItemWidth(-1);
        ImGui::InputTextWithHint("##filter", "filter", &filter);
        ImGui::Separator();
        ImGui::BeginChild("tree");
        if (filter.empty()) {
            for (SceneObject* root : scene.roots()) TreeNode(*root);
        } else {
            // Filtered: every matching object by its path, the tree flattened.
            objects.clear();
            scene.CollectObjects(objects);
            for (SceneObject* o : objects) {
                const std::string path = o->Path();
                // Both sides are lowered in copies, so "door" finds "Level/Door" and the list
                // still shows the path as it is.
                std::string lower = path, needle = filter;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                std::transform(needle.begin(), needle.end(), needle.begin(), ::tolower);
                if (lower.find(needle) == std::string::npos) continue;
                ImGui::PushID(o);
                if (ImGui::Selectable(path.c_str(), selected.Get() == o)) selected = o;
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

void TuningPanel::Impl::ObjectWindow(Scene& scene) {
    const float w = float(Screen::Width()), h = float(Screen::Height());
    ImGui::SetNextWindowPos(ImVec2(6, 312), ImGuiCond_FirstUseEver);
    // Takes the height left below the tree, but at least 200: a screen 900 high gives 528, one 500
    // high gives 200.
    ImGui::SetNextWindowSize(ImVec2(w - 12, std::max(200.0f, h - 312 - 60)), ImGuiCond_FirstUseEver);
    SceneObject* o = selected.Get();
    if (ImGui::Begin("TuningPanel")) {
        // Always the same two lines, so nothing below moves while a value is dragged.
        ImGui::BeginDisabled(edits.empty());
        if (ImGui::Button("Save values")) {
            const std::string problem = Save();
            if (problem.empty())
                Status("saved into " + Level::Running().name, false);
            else
                Status(problem, true);
        }
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::TextDisabled("%zu edited", edits.size());
        if (statusIsError) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
        // A single space holds the line's height while there is no status.
        ImGui::TextUnformatted(status.empty() ? " " : status.c_str());
        if (statusIsError) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered() && status.size() > 60) ImGui::SetTooltip("%s", status.c_str());
        if (!o) {
            ImGui::TextDisabled("Select an object in the scene tree or click it in the view.");
        } else {
            bool active = o->activeSelf();
            // Switches the running object only; it does not go through Edit, so it is neither
            // counted nor saved.
            if (ImGui::Checkbox("##active", &active)) o->SetActive(active);
            ImGui::SameLine();
            ImGui::Text("%s", o->Path().c_str());
            ImGui::TextDisabled("tag %s   layer %s   id %llu", o->tag().c_str(),
                                Layers::LayerToName(o->layer()).c_str(), (unsigned long long)o->id());
            for (const auto& c : o->components()) {
                // A destroyed component can still be in the list; its fields must not be read.
                if (c->IsInvalidated()) continue;
                const DescribedType* type = DescriptionOf(*c);
                if (!type) continue;
                // Keeps the widgets of two components of the same type apart.
                ImGui::PushID(c.get());
                const std::string header = std::string(type->Name()) + (c->enabled() ? "" : "  (disabled)");
                if (ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                    ComponentFields(scene, *c, *type);
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::End();
}

void TuningPanel::Impl::ComponentFields(Scene& scene, Component& c, const DescribedType& type) {
    // A negative width leaves that much room at the right for labels: 120 in a window 300 wide.
    ImGui::PushItemWidth(-ImGui::GetWindowWidth() * 0.4f);
    for (const FieldInfo& f : type.fields()) Field(scene, c, f);
    ImGui::PopItemWidth();
    if (!type.operations().empty()) {
        ImGui::TextDisabled("operations");
        Operations(c, type);
    }
}

void TuningPanel::Impl::StatsWindow() {
    const float w = float(Screen::Width());
    // The pivot (1, 0) pins the window's top right corner, so it grows to the left as its text
    // gets longer.
    ImGui::SetNextWindowPos(ImVec2(w - 6, 6), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.75f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Stats", nullptr, flags)) {
        const render::RenderStats& stats = render::LastFrameStats();
        // The overlay's own clamped wall time, so it runs on while the game is paused and shows at
        // most 250 ms.
        ImGui::Text("%.1f ms  %d draws  %zu routines", ImGui::GetIO().DeltaTime * 1000.0f, stats.drawCalls,
                    RoutineScheduler::Current().RunningCount());
        ImGui::Checkbox("pause", &paused);
        ImGui::SameLine();
        if (ImGui::Button("step")) {
            // Pausing as well makes the button work from a running game: one step, then it halts.
            paused = true;
            stepPending = true;
        }
        ImGui::SetNextItemWidth(150);
        ImGui::SliderFloat("time scale", &timeScale, 0.0f, 4.0f, "%.2f");
    }
    ImGui::End();
}

void TuningPanel::Impl::ReloadErrorWindow() {
    const std::string error = reloadError ? reloadError() : std::string();
    if (error.empty()) return;
    const float w = float(Screen::Width()), h = float(Screen::Height());
    // The pivot (0, 1) pins the lower left corner; with a height of 0 the window fits its text and
    // grows upward.
    ImGui::SetNextWindowPos(ImVec2(6, h - 6), ImGuiCond_Always, ImVec2(0, 1));
    ImGui::SetNextWindowSize(ImVec2(w - 12, 0), ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.35f, 0.05f, 0.05f, 0.92f));
    if (ImGui::Begin("The level file has an error; the running level is kept", nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextWrapped("%s", error.c_str());
    }
    ImGui::End();
    // Pushed before Begin, so it is popped after End whether or not the window was open.
    ImGui::PopStyleColor();
}

void TuningPanel::Impl::Pick() {
    // A click in the view (press and release in place, not on a window) selects what it hits.
    const bool down = Input::GetMouseButton();
    const Vec2 mouse = Input::MousePosition();
    if (down && !mouseWasDown) pressAt = mouse;
    // The pointer may drift by less than 4 pixels: from (100, 100) to (103, 102) is about 3.6 and
    // counts as a click, to (104, 100) does not.
    const bool clicked = !down && mouseWasDown && glm::length(mouse - pressAt) < 4.0f;
    // Updated before any return, or the same release would be seen again in the next frame.
    mouseWasDown = down;
    // This frame's EndFrame has not run yet, so this is the answer from the frame before.
    if (!clicked || overlay.WantsPointer()) return;
    const Camera* cam = Camera::Main();
    if (!cam) return;
    // The ray runs from the near to the far clip plane under the pointer, so it reaches just what
    // the camera can show.
    const Vec3 from = cam->ScreenToWorldPoint(Vec3(mouse, cam->nearClip));
    const Vec3 to = cam->ScreenToWorldPoint(Vec3(mouse, cam->farClip));
    if (glm::length(to - from) <= 0.0f) return;
    // Tests colliders on every layer. A miss keeps the current selection.
    if (const auto hit = Physics::Raycast(from, to - from, glm::length(to - from), LayerMask::All()))
        selected = &hit->collider->gameObject();
}

void TuningPanel::Impl::Frame() {
    Scene* scene = Scene::CurrentOrNull();
    // F1 is read raw: while the overlay holds the keyboard the game's keys read released.
    const bool f1 = Input::GetKeyRaw(Key::F1);
    if (f1 && !f1WasDown) open = !open;
    f1WasDown = f1;
    // An error brings up the overlay even while the panel is closed; then only the error window is
    // drawn.
    const bool error = reloadError && !reloadError().empty();
    if (!scene || (!open && !error) || (!settings.showInCaptures && render::CapturePending())) {
        // EndFrame will not run in this frame, so the capture it set last must be released here,
        // or the game would get no input after the panel closes.
        Input::SetOverlayCapture(false, false);
        return;
    }
    if (open && !everOpened) {
        // An object chosen through Select before the first opening is kept; otherwise the first
        // one tagged Player is taken.
        everOpened = true;
        // The avatar first: what a designer tunes most.
        if (!selected) {
            objects.clear();
            scene->CollectObjects(objects);
            for (SceneObject* o : objects)
                if (o->tag() == "Player") {
                    selected = o;
                    break;
                }
        }
    }
    if (SceneObject* o = selected.Get()) {
        // Refreshed every frame, so the path follows renames and moves, and the last one known is
        // at hand when the object goes.
        selectedPath = o->Path();
    } else if (!selectedPath.empty()) {
        // A failed search leaves the path in place, so it is tried again in the next frame.
        // Template paths are not searched for.
        selected = selectedPath.rfind("template:", 0) == 0 ? nullptr : scene->Find(selectedPath);
    }
    // Checked before the windows are built, so the save button cannot write old edits into a newer
    // text.
    if (!edits.empty() && Level::Running().text != editedText) {
        edits.clear();
        Status("the level file changed on disk and was reloaded: unsaved edits were dropped", true);
    }
    overlay.BeginFrame();
    if (open) {
        SceneWindow(*scene);
        ObjectWindow(*scene);
        StatsWindow();
        Pick();
    }
    ReloadErrorWindow();
    overlay.EndFrame();
}

// [SECTION] public API

TuningPanel::TuningPanel(TuningPanelSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    impl_->open = settings.open;
}
TuningPanel::~TuningPanel() = default;

void TuningPanel::Install(FrameLoop& loop) {
    // The hook holds `this`, so the panel must outlive the loop's use of it.
    loop.AddHook(FramePhase::Input, [this] { impl_->Frame(); });
}

// Maps the measured frame time to the game's: 0.016 at scale 0.5 gives 0.008, and 0 while paused.
// Call it once per frame, as it uses up a pending step.
float TuningPanel::GameDeltaTime(float measured) {
    // Tested before the pause, since the step button sets both. A step passes the measured time
    // unscaled.
    if (impl_->stepPending) {
        impl_->stepPending = false;
        return measured;
    }
    if (impl_->paused) return 0.0f;
    return measured * impl_->timeScale;
}

bool TuningPanel::open() const { return impl_->open; }
void TuningPanel::SetOpen(bool open) { impl_->open = open; }
// Frame takes the object's path the next time it runs with the overlay showing.
void TuningPanel::Select(SceneObject* object) { impl_->selected = object; }
SceneObject* TuningPanel::selected() const { return impl_->selected.Get(); }
void TuningPanel::SetReloadError(std::function<std::string()> source) { impl_->reloadError = std::move(source); }
void TuningPanel::SetOnSaved(std::function<void()> onSaved) { impl_->onSaved = std::move(onSaved); }
const std::map<std::string, nlohmann::ordered_json>& TuningPanel::edits() const { return impl_->edits; }
// The same route as the widgets, but the error is returned and the status line is left as it was.
std::string TuningPanel::Edit(Component& component, std::string_view field, const nlohmann::ordered_json& value) {
    return impl_->Edit(component, field, value);
}

std::string TuningPanel::SaveValues() { return impl_->Save(); }

}  // namespace engine::tools
