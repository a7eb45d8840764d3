#include "engine/scene/ComponentType.h"

#include <string>

namespace engine {

Object* CloneMap::Map(const Object* from) const {
    auto it = map_.find(from);
    return it == map_.end() ? const_cast<Object*>(from) : it->second;
}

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
    static Registry registry;
    return registry;
}
}  // namespace

void Add(std::type_index type, const ComponentType* info) {
    Types().byType[type] = info;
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
