/*
 * Builds the dump in one pass over the objects the scene collects, writing each one's identity and
 * placement and then its components. Component values come from the type's description through
 * Dump, so this code knows no component's fields. Keys come out in the order they are assigned
 * here, because ordered_json keeps insertion order.
 */
#include "engine/level/StateDump.h"

#include <nlohmann/json.hpp>

#include "engine/core/Layers.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Scene.h"

namespace engine::StateDump {

nlohmann::ordered_json Build(const Scene& scene, uint64_t frames, double time) {
    using Json = nlohmann::ordered_json;
    Json out = Json::object();
    out["frame"] = frames;
    out["time"] = time;
    Json objects = Json::array();
    std::vector<SceneObject*> all;
    scene.CollectObjects(all);
    for (const SceneObject* o : all) {
        Json j = Json::object();
        j["id"] = o->id();
        j["path"] = o->Path();
        j["active"] = o->activeSelf();
        j["tag"] = o->tag();
        // A layer without a name is written as its number.
        const std::string& layer = Layers::LayerToName(o->layer());
        j["layer"] = layer.empty() ? Json(o->layer()) : Json(layer);
        const Vec3 p = o->transform().position();
        const Quat r = o->transform().rotation();
        const Vec3 s = o->transform().localScale();
        j["position"] = Json::array({p.x, p.y, p.z});
        j["rotation"] = Json::array({r.x, r.y, r.z, r.w});
        j["scale"] = Json::array({s.x, s.y, s.z});
        Json components = Json::array();
        for (const auto& c : o->components()) {
            // The transform's values are already written above, and invalidated components are
            // left out.
            if (c.get() == &o->transform() || c->IsInvalidated()) continue;
            if (const DescribedType* type = DescriptionOf(*c))
                components.push_back(type->Dump(*c));
            else
                components.push_back(Json{{"type", "(undescribed)"}});
        }
        j["components"] = std::move(components);
        objects.push_back(std::move(j));
    }
    out["objects"] = std::move(objects);
    return out;
}

}  // namespace engine::StateDump
