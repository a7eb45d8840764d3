// The transform change signal: every transform whose world placement may have changed is put on
// one list once, and each consumer (physics, later the renderer) reads it through its own cursor.
// Nothing scans unchanged objects; a consumer must read every frame, or the list keeps growing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Transform;

/// Transforms changed since a reader last looked: its own position, rotation or scale was set to
/// another value, or its parent was (or its parent itself changed). A transform is on the list
/// at most once; a destroyed one is dropped from it. The list lives as long as the process.
class TransformChanges {
public:
    /// A consumer's place in the list, starting at its end.
    using Reader = uint32_t;
    static Reader AddReader();
    /// The reader reads no more; its place may go to a later one.
    static void RemoveReader(Reader reader);

    /// Calls `visit(Transform&)` for every transform that changed since this reader's last call
    /// (each once), in the order they first changed. Changes made by `visit` are seen in the same
    /// call.
    template <class Visit>
    static void Take(Reader reader, Visit&& visit) {
        // By index: `visit` may record more changes, which can move the list.
        for (; cursors_[reader] < entries_.size(); ++cursors_[reader])
            if (Transform* t = entries_[cursors_[reader]]) visit(*t);
        Settle();
    }

    /// Whether anyone listens; when not, changing a transform records nothing.
    static bool HasReaders() { return readers_ > 0; }

private:
    friend class Transform;

    /// Puts `t` at the end of the list; false when every reader will still see it where it is.
    static bool Record(Transform& t);
    static void Forget(Transform& t);
    static void Settle();

    // Never destroyed: transforms freed during static destruction still look themselves up.
    static inline std::vector<Transform*>& entries_ = *new std::vector<Transform*>;
    static inline std::vector<size_t>& cursors_ = *new std::vector<size_t>;  // kGone for a removed reader
    static inline size_t readers_ = 0;
    static constexpr size_t kGone = ~size_t(0);
    // Bumped whenever the list starts over, so that an old slot number is recognised as stale.
    static inline uint32_t epoch_ = 1;
    static inline size_t nearest_ = 0;   // the smallest cursor
    static inline size_t furthest_ = 0;  // the largest cursor
};

}  // namespace engine
