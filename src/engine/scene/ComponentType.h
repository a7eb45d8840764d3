// What the scene needs to know of a component type to clone it: its name, a factory and
// a field copier. The reflect module registers one per described type.
#pragma once

#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace engine {

class Component;
class Object;

/// Old-to-new mapping of the objects and components of a cloned tree.
class CloneMap {
public:
    void Add(const Object* from, Object* to) { map_[from] = to; }
    /// The copy of `from` when it lies inside the cloned tree, else `from` itself.
    Object* Map(const Object* from) const;

private:
    std::unordered_map<const Object*, Object*> map_;
};

class ComponentType {
public:
    virtual ~ComponentType() = default;
    virtual std::string_view Name() const = 0;
    virtual std::unique_ptr<Component> Create() const = 0;
    /// Copies every designer field from src to dst, remapping references through `map`.
    virtual void CopyFields(Component& dst, const Component& src, const CloneMap& map) const = 0;
};

namespace ComponentTypes {
void Add(std::type_index type, const ComponentType* info);
const ComponentType* Find(std::type_index type);
const ComponentType* Find(std::string_view name);
}  // namespace ComponentTypes

}  // namespace engine
