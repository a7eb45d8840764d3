/*
 * Registers the collider components and the level setting that decides which layers meet. Reading
 * the setting narrows a table of bits row by row, resolving names through Layers. Physics gets the
 * result only after every row is read, and not when the context is only checking.
 */
#include "engine/physics/RegisterTypes.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/level/Level.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/reflect/Description.h"
#include "engine/reflect/ReadContext.h"

namespace engine::physics {
namespace {

int LayerNamed(const nlohmann::ordered_json& name, ReadContext& ctx) {
    if (!name.is_string()) ctx.Fail("a layer name", name);
    const int layer = Layers::NameToLayer(name.get<std::string>());
    if (layer < 0) ctx.Fail("one of the level's layers", name);
    return layer;
}

/// {"Bullet": ["Target"]}: a layer given meets only the layers it lists; a pair meets unless
/// one of its two layers is given without listing the other. Layers given nowhere meet all.
void ReadLayerCollisions(const nlohmann::ordered_json& json, ReadContext& ctx) {
    if (!json.is_object())
        ctx.Fail("an object of layers and the layers each meets, e.g. {\"Bullet\": [\"Target\"]}", json);
    // Bit n of a word stands for meeting layer n. Rows only clear bits, so their order does not
    // matter.
    std::array<uint32_t, Layers::kCount> meets;
    meets.fill(0xffffffffu);
    for (auto row = json.begin(); row != json.end(); ++row) {
        ReadContext::Step step(ctx, row.key());
        const int layer = Layers::NameToLayer(row.key());
        if (layer < 0) ctx.FailWith("no layer " + Quoted(row.key()) + " in the level's layers");
        if (!row.value().is_array()) ctx.Fail("a list of the layers it meets", row.value());
        uint32_t listed = 0;
        for (size_t i = 0; i < row.value().size(); ++i) {
            ReadContext::Step s(ctx, i);
            listed |= 1u << LayerNamed(row.value()[i], ctx);
        }
        // Clearing both directions keeps the table symmetric. With Bullet as layer 3 and Target as
        // 5, listed is 0x20: row 3 keeps at most bit 5, and bit 3 goes from every row but 5. An
        // empty list leaves the layer meeting nothing, itself included.
        meets[layer] &= listed;
        for (int other = 0; other < Layers::kCount; ++other)
            if (!(listed >> other & 1u)) meets[other] &= ~(1u << layer);
    }
    if (ctx.CheckOnly()) return;
    // Symmetry makes the half from a upwards enough.
    for (int a = 0; a < Layers::kCount; ++a)
        for (int b = a; b < Layers::kCount; ++b) Physics::SetLayersMeet(a, b, meets[a] >> b & 1u);
}

}  // namespace

void RegisterTypes() {
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<MeshCollider>("MeshCollider");
    Level::RegisterSetting("layerCollisions", ReadLayerCollisions, Physics::ResetLayerMatrix);
}

}  // namespace engine::physics
