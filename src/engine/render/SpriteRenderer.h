// Draws a flat picture on the object's local XY plane, facing -Z (towards a camera looking
// along +Z), unlit and alpha blended; both sides show.
#pragma once

#include <memory>

#include "engine/reflect/Description.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

class SpriteRenderer final : public Component {
public:
    static void Describe(Description<SpriteRenderer>& d);

    /// Multiplies the texture; its alpha fades the sprite.
    Color color{1.0f};
    /// Null: a plain rectangle of `color`.
    std::shared_ptr<Texture> texture;
    /// Width and height in local units, centred on the object.
    Vec2 size{1.0f};
};

}  // namespace engine
