// What the scene needs to know of a component type to clone it: its name, a factory and
// a field copier. The reflect module registers one per described type.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Component;
class Object;

/// Old-to-new mapping of the objects and components of a cloned tree. The scene keeps one for
/// every clone it makes, so that a clone costs no allocation of its own for it.
class CloneMap {
public:
    /// Each object at most once.
    void Add(const Object* from, Object* to) {
        pairs_.emplace_back(from, to);
        sorted_ = false;
    }
    /// The copy of `from` when it lies inside the cloned tree, else `from` itself.
    Object* Map(const Object* from) const;
    /// Forgets every pair; keeps the memory.
    void Clear() {
        pairs_.clear();
        sorted_ = true;
    }

private:
    // Added while the tree is copied, looked up once its fields are: sorted at the first look-up.
    mutable std::vector<std::pair<const Object*, Object*>> pairs_;
    mutable bool sorted_ = true;
};

class ComponentType {
public:
    virtual ~ComponentType() = default;
    virtual std::string_view Name() const = 0;
    virtual std::unique_ptr<Component> Create() const = 0;
    /// Copies every designer field from src to dst, remapping references through `map`.
    virtual void CopyFields(Component& dst, const Component& src, const CloneMap& map) const = 0;

    /// Whether `c`, a component of this type, is a T. Answered from a table after the first
    /// question about T, so per-frame look-ups cost an index instead of a cast.
    template <class T>
    bool Is(const Component& c) const;

private:
    static int NextQuestion();
    template <class T>
    static int QuestionOf() {
        static const int question = NextQuestion();
        return question;
    }
    enum class Answer : uint8_t { Unknown, Yes, No };
    // By question; every component of one registered type has the same dynamic type, so the
    // first component asked about answers for all of them.
    mutable std::vector<Answer> answers_;
};

template <class T>
bool ComponentType::Is(const Component& c) const {
    if constexpr (std::is_base_of_v<T, Component>) {
        return true;
    } else {
        const auto q = size_t(QuestionOf<T>());
        if (q >= answers_.size()) answers_.resize(q + 1, Answer::Unknown);
        Answer& a = answers_[q];
        if (a == Answer::Unknown) a = dynamic_cast<const T*>(&c) ? Answer::Yes : Answer::No;
        return a == Answer::Yes;
    }
}

/// Whether `c` is a T, by its registered type (a cast only for a component never registered).
template <class T>
bool IsA(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return true;
    } else {
        if (const ComponentType* type = c.Type()) return type->Is<T>(c);
        return dynamic_cast<const T*>(&c) != nullptr;
    }
}

/// `c` as a T when it is one, else null.
template <class T>
T* As(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
        return c && IsA<T>(*c) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}

namespace ComponentTypes {
void Add(std::type_index type, const ComponentType* info);
const ComponentType* Find(std::type_index type);
const ComponentType* Find(std::string_view name);
}  // namespace ComponentTypes

}  // namespace engine
