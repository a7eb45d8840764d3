// The pool of a track stream: inactive track objects waiting to be placed again. Taking removes
// the front element, releasing appends at the back. One list is shared by the spawner that
// fills it and the `AutoDestruct` of every clone made for it, so it is held by shared pointer.
#pragma once

#include <memory>
#include <vector>

#include "engine/reflect/FieldTraits.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace game {

using TrackPoolList = std::vector<engine::Ref<engine::Transform>>;
/// Null means "no pool": a clone bound to it is destroyed instead of released.
using TrackPool = std::shared_ptr<TrackPoolList>;

inline TrackPool MakeTrackPool() { return std::make_shared<TrackPoolList>(); }

}  // namespace game

/// In files and dumps a pool is a list of references (or null for none); a clone of a component
/// gets a list of its own with the same (remapped) elements, never the source's list.
template <>
struct engine::FieldTraits<game::TrackPool> {
    static void Read(game::TrackPool& v, const Json& j, ReadContext& c) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        v = game::MakeTrackPool();
        FieldTraits<game::TrackPoolList>::Read(*v, j, c);
    }
    static Json Write(const game::TrackPool& v) { return v ? FieldTraits<game::TrackPoolList>::Write(*v) : Json(); }
    static void Copy(game::TrackPool& dst, const game::TrackPool& src, const CloneMap& map) {
        if (!src) {
            dst = nullptr;
            return;
        }
        dst = game::MakeTrackPool();
        FieldTraits<game::TrackPoolList>::Copy(*dst, *src, map);
    }
};
