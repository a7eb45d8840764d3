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

    /// Calls `visit(Transform&)` for every transform that changed since this reader's last call
    /// (each once), in the order they first changed. Changes made by `visit` are seen in the same
    /// call.
    template <class Visit>
    static void Take(Reader reader, Visit&& visit) {
        size_t& cursor = cursors_[reader];
        for (; cursor < entries_.size(); ++cursor)
            if (Transform* t = entries_[cursor]) visit(*t);
        Settle();
    }

    /// Whether anyone listens; when not, changing a transform records nothing.
    static bool HasReaders() { return !cursors_.empty(); }

private:
    friend class Transform;

    /// Puts `t` at the end of the list; false when every reader will still see it where it is.
    static bool Record(Transform& t);
    static void Forget(Transform& t);
    static void Settle();

    static inline std::vector<Transform*> entries_;
    static inline std::vector<size_t> cursors_;
    // Bumped whenever the list starts over, so that an old slot number is recognised as stale.
    static inline uint32_t epoch_ = 1;
    static inline size_t nearest_ = 0;   // the smallest cursor
    static inline size_t furthest_ = 0;  // the largest cursor
};

}  // namespace engine
