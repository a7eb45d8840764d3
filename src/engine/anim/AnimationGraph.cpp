/*
 * Reads an animation graph from its JSON description, writes it back, and samples the keys of its
 * tracks. Reading goes through triggers, then states with their events and tracks, then
 * transitions, because a transition stores indices that are looked up by name in the first two
 * lists. The helpers open ReadContext steps around the values they read, so that a failure is tied
 * to its place in the description. Objects that tracks animate are requested during the read and
 * filled into the field's targets later. Copies of a field share one constant graph, while each
 * has its own targets.
 */
#include "engine/anim/AnimationGraph.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "engine/reflect/Description.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Refuses a key outside `known`, so that a misspelt optional key such as "lenght" is an error and
// does not silently leave the default in place. The message lists the accepted keys, for example
// "time, operation, argument".
void CheckKeys(const Json& j, ReadContext& c, std::initializer_list<const char*> known, const char* what) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find_if(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }) != known.end())
            continue;
        std::string list;
        for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        ReadContext::Step step(c, it.key());
        c.FailWith("unknown key " + Quoted(it.key()) + " of " + what + " (expected " + list + ")");
    }
}

// Both 0 and 1 are accepted. The type test stands first so that no number is fetched from a value
// of another type; a missing key arrives here as null and fails the same way.
float ReadNormalizedTime(const Json& j, ReadContext& c) {
    if (!j.is_number() || j.get<double>() < 0.0 || j.get<double>() > 1.0)
        c.Fail("a normalised time from 0 to 1 (a share of the state's length)", j);
    return j.get<float>();
}

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list.empty() ? "none declared" : list;
}

void ReadEvent(AnimationEvent& e, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("an event {\"time\": 0.5, \"operation\": \"Operation\"}", j);
    // Tested before CheckKeys, which would otherwise report "call" merely as an unknown key.
    if (j.contains("call")) {
        // The key files written before buttons and events shared one binding form.
        ReadContext::Step step(c, "call");
        c.FailWith("an event names its operation with \"operation\", not \"call\"");
    }
    CheckKeys(j, c, {"time", "operation", "argument"}, "an event");
    {
        ReadContext::Step step(c, "time");
        e.time = ReadNormalizedTime(j.value("time", Json()), c);
    }
    ReadContext::Step step(c, "operation");
    // A missing key becomes null and so fails the string test below, with the same message as a
    // value of the wrong type.
    const Json operation = j.value("operation", Json());
    if (!operation.is_string() || operation.get<std::string>().empty())
        c.Fail("the name of a described operation", operation);
    e.operation = operation.get<std::string>();
    e.argument = j.value("argument", Json());
    // Checked once every component of the level exists.
    c.RequestObject(".", [name = e.operation, hasArgument = !e.argument.is_null()](SceneObject& o) {
        // The check holds its own copies of the name and the argument flag, because ReadState
        // sorts the events afterwards and `e` may then be a different event.
        return CheckOperation(o, name, hasArgument,
                              "a component with the operation \"" + name + "\" on the animated object");
    });
}

// `index` is the track's place among the graph's tracks, where `owner` keeps its target.
void ReadTrack(AnimationTrack& t, SharedAnimationGraph& owner, size_t index, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("a track {\"path\": \"Child\", \"property\": \"position\", \"keys\": [...]}", j);
    CheckKeys(j, c, {"path", "property", "keys"}, "a track");
    {
        ReadContext::Step step(c, "property");
        FieldTraits<TrackProperty>::Read(t.property, j.value("property", Json()), c);
    }
    {
        ReadContext::Step step(c, "keys");
        const Json& keys = j.value("keys", Json());
        if (!keys.is_array() || keys.empty()) c.Fail("a list of keys [time, [x, y, z]]", keys);
        t.keys.resize(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            ReadContext::Step s(c, i);
            const Json& k = keys[i];
            if (!k.is_array() || k.size() != 2) c.Fail("a key [time, [x, y, z]]", k);
            {
                ReadContext::Step time(c, size_t(0));
                t.keys[i].time = ReadNormalizedTime(k[0], c);
                // Equal times are accepted and make a jump from one value to the next. Falling
                // times are refused because Sample scans the keys in order and stops at the first
                // later one.
                if (i > 0 && t.keys[i].time < t.keys[i - 1].time) c.Fail("a time at or after the previous key's", k[0]);
            }
            ReadContext::Step value(c, size_t(1));
            FieldTraits<Vec3>::Read(t.keys[i].value, k[1], c);
        }
    }
    t.path = ".";
    // Declared outside the branch so that the step, when there is one, is still open while the
    // object is requested below.
    std::optional<ReadContext::Step> at;
    if (j.contains("path")) {
        at.emplace(c, "path");
        if (!j["path"].is_string()) c.Fail("a path to a child, relative to the animated object", j["path"]);
        t.path = j["path"].get<std::string>();
        if (t.path.empty()) t.path = ".";
    }
    // Resolved once the whole graph is read, when the targets are sized.
    c.RequestObject(t.path, [&owner, index](SceneObject& o) {
        // `owner` is held by reference, so the field must stay at the same address until the
        // request is resolved. An index without a slot in the targets is ignored.
        if (index < owner.targets.size()) owner.targets[index] = &o.transform();
        return std::string();
    });
}

// `firstTrack` is the number of tracks in the states before this one. If the first state has 2
// tracks and the second 3, the second is called with 2 and its tracks take the target slots 2, 3
// and 4. The name is required; the other keys may be absent and then leave the member as it was.
void ReadState(AnimationState& s, SharedAnimationGraph& owner, size_t firstTrack, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("a state {\"name\": ..., \"length\": seconds, \"loop\": false}", j);
    CheckKeys(j, c, {"name", "length", "loop", "events", "tracks"}, "a state");
    {
        ReadContext::Step step(c, "name");
        const Json name = j.value("name", Json());
        if (!name.is_string() || name.get<std::string>().empty()) c.Fail("a state name", name);
        s.name = name.get<std::string>();
    }
    if (j.contains("length")) {
        ReadContext::Step step(c, "length");
        // A state far shorter than a frame would loop thousands of times in each one.
        if (!detail::IsFiniteFloat(j["length"]) || j["length"].get<double>() < 1e-3)
            c.Fail("a length in seconds of at least 0.001", j["length"]);
        s.length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        ReadContext::Step step(c, "loop");
        FieldTraits<bool>::Read(s.loop, j["loop"], c);
    }
    if (j.contains("events")) {
        ReadContext::Step step(c, "events");
        if (!j["events"].is_array()) c.Fail("a list of events", j["events"]);
        s.events.resize(j["events"].size());
        for (size_t i = 0; i < s.events.size(); ++i) {
            ReadContext::Step e(c, i);
            ReadEvent(s.events[i], j["events"][i], c);
        }
        // Events may be listed in any order but are kept by time. The sort is stable, so events at
        // the same time keep their listed order: A at 0.5, B at 0.2, C at 0.5 become B, A, C.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    if (j.contains("tracks")) {
        ReadContext::Step step(c, "tracks");
        if (!j["tracks"].is_array()) c.Fail("a list of tracks", j["tracks"]);
        s.tracks.resize(j["tracks"].size());
        s.firstTrack = firstTrack;
        for (size_t i = 0; i < s.tracks.size(); ++i) {
            ReadContext::Step t(c, i);
            ReadTrack(s.tracks[i], owner, firstTrack + i, j["tracks"][i], c);
        }
    }
}

// Turns names into indices, so the states and triggers of `g` must be complete before the call. A
// `from` of -1 means that no source state was named, and a `trigger` of -1 marks an end
// transition.
void ReadTransition(AnimationTransition& t, const AnimationGraph& g, const Json& j, ReadContext& c) {
    if (!j.is_object()) c.Fail("a transition {\"from\": ..., \"trigger\": ..., \"to\": ...}", j);
    CheckKeys(j, c, {"from", "to", "trigger", "atEnd"}, "a transition");
    std::vector<std::string> stateNames;
    for (const AnimationState& s : g.states) stateNames.push_back(s.name);
    auto state = [&](const char* key) {
        ReadContext::Step step(c, key);
        const Json v = j.value(key, Json());
        const int index = v.is_string() ? g.FindState(v.get<std::string>()) : -1;
        if (index < 0) c.Fail("the name of a state (" + NameList(stateNames) + ")", v);
        return index;
    };
    t.to = state("to");
    t.from = j.contains("from") ? state("from") : -1;
    const bool atEnd = j.contains("atEnd");
    if (atEnd) {
        ReadContext::Step step(c, "atEnd");
        // Anything but true is refused, false included: a triggered transition leaves the key out.
        if (j["atEnd"] != true) c.Fail("true (taken when the state reaches its end)", j["atEnd"]);
        if (j.contains("trigger")) c.FailWith("a transition is taken on a trigger or at the end of a state, not both");
        // A `from` of -1 must not pass here, since the check for a second end transition in Read
        // uses it as an index into the states.
        if (t.from < 0) c.FailWith("an end transition needs the \"from\" state whose end it waits for");
        t.trigger = -1;
        return;
    }
    ReadContext::Step step(c, "trigger");
    const Json v = j.value("trigger", Json());
    t.trigger = v.is_string() ? g.FindTrigger(v.get<std::string>()) : -1;
    // An absent trigger gets a message naming both ways to take a transition; a wrong one gets the
    // list of declared triggers.
    if (t.trigger < 0) {
        if (!j.contains("trigger")) c.FailWith("a transition needs a \"trigger\" or \"atEnd\": true");
        c.Fail("a trigger from the graph's triggers (" + NameList(g.triggers) + ")", v);
    }
}

}  // namespace

// Returns the first match or -1. Read relies on the first match to detect duplicate state names.
int AnimationGraph::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

int AnimationGraph::FindTrigger(std::string_view name) const {
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i] == name) return int(i);
    return -1;
}

// Holds the first value before the first key and the last value from the last key on, and
// interpolates linearly between. Without keys the result is zero.
Vec3 AnimationTrack::Sample(float normalizedTime) const {
    if (keys.empty()) return Vec3(0.0f);
    if (normalizedTime <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (normalizedTime >= keys[i].time) continue;
        const TrackKey& a = keys[i - 1];
        const TrackKey& b = keys[i];
        // Here a.time <= normalizedTime < b.time, so the divisor is above zero even when other
        // keys share a time. With keys at 0.2 and 0.6, time 0.3 gives f = 0.1 / 0.4 = 0.25, a
        // quarter of the way from a to b.
        const float f = (normalizedTime - a.time) / (b.time - a.time);
        return a.value + (b.value - a.value) * f;
    }
    return keys.back().value;
}

// One instance serves all callers, and the returned reference stays valid because the pointer is
// static.
const std::shared_ptr<const AnimationGraph>& SharedAnimationGraph::Empty() {
    static const std::shared_ptr<const AnimationGraph> empty = std::make_shared<const AnimationGraph>();
    return empty;
}

void FieldTraits<SharedAnimationGraph>::Read(SharedAnimationGraph& field, const Json& j, ReadContext& c) {
    if (!j.is_object())
        c.Fail("an animation graph {\"triggers\": [...], \"states\": [...], \"transitions\": [...]}", j);
    CheckKeys(j, c, {"triggers", "states", "transitions"}, "an animation graph");
    // Drops the previous graph and targets first, so that nothing of them is mixed with the new
    // ones. The new graph is built apart and reaches the field at the end.
    field = SharedAnimationGraph{};
    auto graph = std::make_shared<AnimationGraph>();
    AnimationGraph& v = *graph;
    if (j.contains("triggers")) {
        ReadContext::Step step(c, "triggers");
        const Json& list = j["triggers"];
        if (!list.is_array()) c.Fail("a list of trigger names", list);
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Step s(c, i);
            if (!list[i].is_string() || list[i].get<std::string>().empty()) c.Fail("a trigger name", list[i]);
            // The name is looked up before it is added, so a match can only be an earlier trigger.
            if (v.FindTrigger(list[i].get<std::string>()) >= 0)
                c.FailWith("duplicate trigger " + Quoted(list[i].get<std::string>()));
            v.triggers.push_back(list[i].get<std::string>());
        }
    }
    {
        ReadContext::Step step(c, "states");
        const Json& list = j.value("states", Json());
        if (!list.is_array() || list.empty())
            c.Fail("a list of at least one state (the first is where it starts)", list);
        // Sized once up front, so the reference given to ReadState is not invalidated by growth.
        v.states.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Step s(c, i);
            ReadState(v.states[i], field, v.trackCount, list[i], c);
            // FindState gives the lowest index with this name, so any other index than i means an
            // earlier state has it. For "a", "b", "a" the third lookup gives 0 instead of 2.
            if (v.FindState(v.states[i].name) != int(i)) c.FailWith("duplicate state " + Quoted(v.states[i].name));
            v.trackCount += v.states[i].tracks.size();
            v.eventCount += v.states[i].events.size();
        }
    }
    if (j.contains("transitions")) {
        ReadContext::Step step(c, "transitions");
        const Json& list = j["transitions"];
        if (!list.is_array()) c.Fail("a list of transitions", list);
        v.transitions.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            ReadContext::Step s(c, i);
            ReadTransition(v.transitions[i], v, list[i], c);
            // Triggered transitions are not compared. A state may have one end transition at most,
            // as two would both wait for the same end.
            if (v.transitions[i].trigger >= 0) continue;
            for (size_t k = 0; k < i; ++k)
                if (v.transitions[k].trigger < 0 && v.transitions[k].from == v.transitions[i].from)
                    c.FailWith("a second end transition from " + Quoted(v.states[size_t(v.transitions[i].from)].name));
        }
    }
    // One slot for each track of all states, in state order; the requests made by ReadTrack fill
    // them later.
    field.targets.resize(v.trackCount);
    field.graph = std::move(graph);
}

// Uses the same keys that Read accepts and turns indices back into names. Length, loop and the
// event and track lists are written even when the description left them out, and events come out
// in time order.
Json FieldTraits<SharedAnimationGraph>::Write(const SharedAnimationGraph& field) {
    const AnimationGraph& v = *field;
    Json out = Json::object();
    out["triggers"] = v.triggers;
    Json states = Json::array();
    for (const AnimationState& s : v.states) {
        Json state = {{"name", s.name}, {"length", s.length}, {"loop", s.loop}};
        Json events = Json::array();
        for (const AnimationEvent& e : s.events) {
            Json event = {{"time", e.time}, {"operation", e.operation}};
            // Read stores a missing argument as null, so leaving null out loses nothing.
            if (!e.argument.is_null()) event["argument"] = e.argument;
            events.push_back(std::move(event));
        }
        state["events"] = std::move(events);
        Json tracks = Json::array();
        for (const AnimationTrack& t : s.tracks) {
            Json keys = Json::array();
            for (const TrackKey& k : t.keys) keys.push_back(Json::array({k.time, FieldTraits<Vec3>::Write(k.value)}));
            tracks.push_back(
                {{"path", t.path}, {"property", FieldTraits<TrackProperty>::Write(t.property)}, {"keys", keys}});
        }
        state["tracks"] = std::move(tracks);
        states.push_back(std::move(state));
    }
    out["states"] = std::move(states);
    Json transitions = Json::array();
    for (const AnimationTransition& t : v.transitions) {
        Json tr = Json::object();
        // Without a source state the key is left out, which Read turns back into -1.
        if (t.from >= 0) tr["from"] = v.states[size_t(t.from)].name;
        if (t.trigger >= 0)
            tr["trigger"] = v.triggers[size_t(t.trigger)];
        else
            tr["atEnd"] = true;
        tr["to"] = v.states[size_t(t.to)].name;
        transitions.push_back(std::move(tr));
    }
    out["transitions"] = std::move(transitions);
    return out;
}

// The graph is constant after reading, so the copy shares it by pointer. The targets point to
// objects of a scene, so each goes through the clone map instead; their order must stay the same,
// as a track finds its target by index.
void FieldTraits<SharedAnimationGraph>::Copy(SharedAnimationGraph& dst, const SharedAnimationGraph& src,
                                             const CloneMap& map) {
    dst.graph = src.graph;
    dst.targets.resize(src.targets.size());
    for (size_t i = 0; i < src.targets.size(); ++i) CopyField(dst.targets[i], src.targets[i], map);
}

}  // namespace engine
