/*
 * Finds the copy of an object in a cloned tree, and registered component types by C++ type or by
 * name.
 */
#include "engine/scene/ComponentType.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

namespace engine {

Object* CloneMap::Map(const Object* from) const {
    const auto byObject = [](const std::pair<const Object*, Object*>& a, const std::pair<const Object*, Object*>& b) {
        // std::less orders pointers to unrelated objects, which a plain < does not promise.
        return std::less<const Object*>()(a.first, b.first);
    };
    if (!sorted_) {
        std::sort(pairs_.begin(), pairs_.end(), byObject);
        sorted_ = true;
    }
    const std::pair<const Object*, Object*> key(from, nullptr);
    const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, byObject);
    return it != pairs_.end() && it->first == from ? it->second : const_cast<Object*>(from);
}

// Numbers are shared by all component types: the third T asked about gets 2, and Is then grows
// answers_ to 3 entries.
int ComponentType::NextQuestion() {
    static int next = 0;
    return next++;
}

namespace ComponentTypes {
namespace {
struct Registry {
    std::unordered_map<std::type_index, const ComponentType*> byType;
    std::unordered_map<std::string, const ComponentType*> byName;
};
Registry& Types() {
    // Built on first use, so types can be registered during static initialisation.
    static Registry registry;
    return registry;
}
}  // namespace

void Add(std::type_index type, const ComponentType* info) {
    Types().byType[type] = info;
    // A second type with the same name replaces the first here, while both stay in byType.
    Types().byName[std::string(info->Name())] = info;
}

const ComponentType* Find(std::type_index type) {
    auto& r = Types().byType;
    auto it = r.find(type);
    return it == r.end() ? nullptr : it->second;
}

const ComponentType* Find(std::string_view name) {
    auto& r = Types().byName;
    auto it = r.find(std::string(name));
    return it == r.end() ? nullptr : it->second;
}
}  // namespace ComponentTypes

}  // namespace engine
