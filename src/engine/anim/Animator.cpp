#include "engine/anim/Animator.h"

#include <algorithm>
#include <exception>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {
// Event times are compared with a little slack so that frame times summed in floats land an
// event on the frame its time was meant for; the windows stay back to back, so every event
// still fires exactly once per pass.
constexpr float kEventSlack = 1e-5f;
}  // namespace

void Animator::Describe(Description<Animator>& d) {
    d.Field("graph", &Animator::graph);
    d.State("state", &Animator::stateName_);
    d.State("normalizedTime", &Animator::normalizedTime_);
    d.Operation("SetTrigger", &Animator::SetTriggerByName);
    d.Operation("ResetTrigger", &Animator::ResetTriggerByName);
    d.Operation("Play", &Animator::PlayByName);
}

Animator::StateInfo Animator::GetCurrentStateInfo(int layer) const {
    ENGINE_ASSERT(layer == 0, "Animator on '" + gameObject().name() + "' has only layer 0");
    if (graph->states.empty()) return {};
    const AnimationState& s = graph->states[size_t(state_)];
    const float inPass = time_ / s.length;
    return {s.name, s.loop ? float(passes_) + inPass : inPass, s.length, s.loop};
}

void Animator::SetTrigger(std::string_view trigger) {
    Sync();
    const int i = graph->FindTrigger(trigger);
    if (i < 0) {
        Log::Error("Animator on '" + gameObject().name() + "': no trigger \"" + std::string(trigger) + "\"");
        return;
    }
    Trigger(size_t(i)) = 1;
}

void Animator::ResetTrigger(std::string_view trigger) {
    Sync();
    const int i = graph->FindTrigger(trigger);
    if (i < 0) {
        Log::Error("Animator on '" + gameObject().name() + "': no trigger \"" + std::string(trigger) + "\"");
        return;
    }
    Trigger(size_t(i)) = 0;
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    const int i = graph->FindTrigger(trigger);
    return i >= 0 && size_t(i) < flags_.size() && flags_[size_t(i)];
}

void Animator::Play(std::string_view state) {
    const int i = graph->FindState(state);
    if (i < 0) {
        Log::Error("Animator on '" + gameObject().name() + "': no state \"" + std::string(state) + "\"");
        return;
    }
    Sync();
    entryPending_ = false;
    Enter(i);
}

Animator::Animator() {
    // A trigger or an event of the graph each.
    constexpr size_t kSmallGraph = 32;
    flags_.reserve(kSmallGraph);
}

void Animator::Sync() {
    // Sized to the graph once; only a graph given after creation (a live edit) resizes them.
    if (flags_.size() != FlagCount()) flags_.assign(FlagCount(), 0);
    size_t longestName = 0;
    for (const AnimationState& s : graph->states) longestName = std::max(longestName, s.name.size());
    if (stateName_.capacity() < longestName) stateName_.reserve(longestName);
    if (size_t(state_) >= graph->states.size()) state_ = 0;
}

void Animator::Restart() {
    Sync();
    std::fill_n(flags_.begin(), graph->triggers.size(), uint8_t(0));
    state_ = 0;
    time_ = 0.0f;
    passes_ = 0;
    ended_ = false;
    entryPending_ = true;
    ++entered_;
    normalizedTime_ = 0.0f;
    if (!graph->states.empty()) stateName_.assign(graph->states[0].name);
}

bool Animator::StillRunning(uint32_t entered) const { return entered_ == entered && IsActiveAndEnabled(); }

bool Animator::Enter(int state) {
    state_ = state;
    time_ = 0.0f;
    passes_ = 0;
    ended_ = false;
    const uint32_t entered = ++entered_;
    const AnimationState& s = graph->states[size_t(state)];
    stateName_.assign(s.name);
    normalizedTime_ = 0.0f;
    ApplyTracks(s, 0.0f);
    return FireEvents(0.0f, 0.0f, true) && StillRunning(entered);
}

bool Animator::FireEvents(float fromSeconds, float toSeconds, bool inclusiveStart) {
    const AnimationState& s = graph->states[size_t(state_)];
    if (s.events.empty()) return true;
    const uint32_t entered = entered_;
    size_t flat = 0;
    for (int i = 0; i < state_; ++i) flat += graph->states[size_t(i)].events.size();
    for (size_t i = 0; i < s.events.size(); ++i) {
        const AnimationEvent& e = s.events[i];
        const float at = e.time * s.length;
        if (at > toSeconds + kEventSlack) break;
        if (!inclusiveStart && at <= fromSeconds + kEventSlack) continue;
        bool found = true;
        try {
            found = InvokeOperation(gameObject(), e.operation, e.argument);
        } catch (const std::exception& ex) {
            Log::Error("Animator on '" + gameObject().name() + "': \"" + e.operation + "\" failed: " + ex.what());
        }
        if (!found && graph->triggers.size() + flat + i < flags_.size() && !Reported(flat + i)) {
            Reported(flat + i) = 1;
            Log::Error("Animator on '" + gameObject().name() + "': no component has the operation \"" + e.operation +
                       "\" (event of state \"" + s.name + "\")");
        }
        if (!StillRunning(entered)) return false;
    }
    return true;
}

void Animator::ApplyTracks(const AnimationState& s, float normalizedTime) {
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const AnimationTrack& track = s.tracks[i];
        Transform* t = s.firstTrack + i < graph.targets.size() ? graph.targets[s.firstTrack + i].Get() : nullptr;
        if (!t) continue;
        const Vec3 v = track.Sample(normalizedTime);
        switch (track.property) {
            case TrackProperty::Position:
                t->SetLocalPosition(v);
                break;
            case TrackProperty::Rotation:
                t->SetLocalRotation(FromEuler(v));
                break;
            case TrackProperty::Scale:
                t->SetLocalScale(v);
                break;
        }
    }
}

void Animator::Advance(float deltaTime) {
    if (graph->states.empty()) return;
    // Restart sized everything; only a graph edited by code since then needs it again.
    if (flags_.size() != FlagCount() || size_t(state_) >= graph->states.size()) Sync();
    bool enteredNow = false;
    if (entryPending_) {
        entryPending_ = false;
        if (!Enter(state_)) return;
        enteredNow = true;
    }
    for (const AnimationTransition& t : graph->transitions) {
        if (t.trigger < 0 || !Trigger(size_t(t.trigger)) || (t.from >= 0 && t.from != state_)) continue;
        Trigger(size_t(t.trigger)) = 0;
        Enter(t.to);
        return;
    }
    // A state entered this frame starts its clock next frame, so an event at time x fires x
    // seconds after the frame that entered it.
    if (enteredNow) return;

    float from = time_;
    bool inclusive = false;
    time_ += deltaTime;
    for (int passes = 1;; ++passes) {
        const AnimationState& s = graph->states[size_t(state_)];
        if (ended_ || time_ < s.length || passes > kMaxPassesPerStep) {
            if (!FireEvents(from, time_, inclusive)) return;
            break;
        }
        if (!FireEvents(from, s.length, inclusive)) return;
        // The last pass allowed drops what is left of the step.
        const float over = passes < kMaxPassesPerStep ? time_ - s.length : 0.0f;
        int next = -1;
        for (const AnimationTransition& t : graph->transitions)
            if (t.trigger < 0 && t.from == state_) next = t.to;
        if (next >= 0) {
            // The state's last pose, then the rest of the step in the next state.
            ApplyTracks(s, 1.0f);
            if (!Enter(next)) return;
            time_ = over;
            from = 0.0f;
            inclusive = false;
            continue;
        }
        if (s.loop) {
            time_ = over;
            ++passes_;
            from = 0.0f;
            inclusive = true;
            continue;
        }
        ended_ = true;
        break;
    }
    const AnimationState& s = graph->states[size_t(state_)];
    ApplyTracks(s, ended_ ? 1.0f : Clamp01(time_ / s.length));
    normalizedTime_ = GetCurrentStateInfo().normalizedTime;
}

void Animator::AdvanceAll(float deltaTime) {
    Scene* scene = Scene::CurrentOrNull();
    if (!scene) return;
    for (Animator* a : scene->ComponentsOf<Animator>(ComponentFilter::ActiveAndEnabled)) {
        // A broken limit ends the run with this frame: the animators left would only fail again,
        // each with a line of its own (a chain of self-cloning bullets has tens of thousands).
        if (scene->fault()) return;
        a->Advance(deltaTime);
    }
}

void Animator::OnEnable() { Restart(); }

}  // namespace engine
