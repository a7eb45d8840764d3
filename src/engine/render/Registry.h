// Every live component of a drawable kind, so the renderer walks them without searching the
// scene. Components join when constructed and leave when destroyed; templates and inactive
// objects stay listed and are skipped when drawing.
#pragma once

#include <cstddef>
#include <vector>

namespace engine::render {

template <class T>
class Registered {
public:
    /// The live components of the kind, unordered; stable while none is created or destroyed.
    class Range {
    public:
        class Iterator {
        public:
            explicit Iterator(Registered* const* at) : at_(at) {}
            // The cast happens on use: during construction the object was not a T yet.
            T* operator*() const { return static_cast<T*>(*at_); }
            Iterator& operator++() {
                ++at_;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return at_ != other.at_; }

        private:
            Registered* const* at_;
        };
        Iterator begin() const { return Iterator(List().data()); }
        Iterator end() const { return Iterator(List().data() + List().size()); }
        size_t size() const { return List().size(); }
    };
    static Range All() { return {}; }

protected:
    Registered() {
        index_ = List().size();
        List().push_back(this);
    }
    ~Registered() {
        std::vector<Registered*>& list = List();
        list[index_] = list.back();
        list[index_]->index_ = index_;
        list.pop_back();
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    static std::vector<Registered*>& List() {
        static std::vector<Registered*> list;
        return list;
    }
    size_t index_ = 0;
};

}  // namespace engine::render
