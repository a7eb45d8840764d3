// Every live component of one type in a scene, in creation order: the one way modules walk
// "all cameras" or "all animators" instead of keeping lists of their own. The scene keeps the
// lists; a range over one stays safe while the components it walks are destroyed, disabled,
// deactivated or created.
#pragma once

#include <cstddef>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

/// Which components of a list a range yields.
enum class ComponentFilter {
    /// Every component not yet destroyed, enabled or not, active or not (never templates).
    Live,
    /// Only those enabled on an object active in the hierarchy.
    ActiveAndEnabled,
};

/// The scene's list of the components of one type (that type or derived from it).
struct ComponentList {
    using Match = bool (*)(const Component&);
    std::type_index type;
    Match matches;
    /// Creation order; destroyed components stay until the end of the frame.
    std::vector<Component*> items;
};

/// A view over one ComponentList. Each component's state is checked when the iteration reaches
/// it, so one that an earlier step destroyed or disabled is skipped; components created during
/// the iteration are left for the next one. Nothing is allocated.
template <class T>
class ComponentRange {
public:
    class Iterator {
    public:
        Iterator(const std::vector<Component*>* items, size_t at, size_t end, ComponentFilter filter)
            : items_(items), at_(at), end_(end), filter_(filter) {
            Skip();
        }
        // The list holds only components that are a T (the scene checked each one's type).
        T* operator*() const { return static_cast<T*>((*items_)[at_]); }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        void Skip() {
            // The list only grows during a frame, but a hook may clear the scene.
            if (items_ && end_ > items_->size()) end_ = items_->size();
            while (at_ < end_ && !Accepts(*(*items_)[at_])) ++at_;
            if (at_ >= end_) at_ = kEnd;
        }
        bool Accepts(const Component& c) const {
            return filter_ == ComponentFilter::Live ? !c.IsDestroyed() : c.IsActiveAndEnabled();
        }

        const std::vector<Component*>* items_;
        size_t at_;
        size_t end_;
        ComponentFilter filter_;
    };
    static constexpr size_t kEnd = static_cast<size_t>(-1);

    ComponentRange() = default;
    ComponentRange(const std::vector<Component*>* items, ComponentFilter filter)
        : items_(items), count_(items ? items->size() : 0), filter_(filter) {}

    Iterator begin() const { return Iterator(items_, 0, count_, filter_); }
    Iterator end() const { return Iterator(nullptr, kEnd, 0, filter_); }
    bool empty() const { return !(begin() != end()); }

private:
    const std::vector<Component*>* items_ = nullptr;
    size_t count_ = 0;
    ComponentFilter filter_ = ComponentFilter::Live;
};

}  // namespace engine
