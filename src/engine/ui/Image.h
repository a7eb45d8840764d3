// A coloured (optionally textured) rectangle of the interface, filling its element's rect.
// Drawn by the UI pass in the order of the tree, later siblings on top.
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {

class Image final : public Component {
public:
    static void Describe(Description<Image>& d);
    /// Each image keeps room for its quad in the frame's screen list.
    Image();
    ~Image() override;

    /// Multiplied by every enclosing CanvasGroup's alpha when drawn.
    Color color{1.0f};
    /// A texture of the level's assets; null draws plain colour.
    std::shared_ptr<Texture> texture;
    /// 0..1 of the rect drawn, from the left edge.
    float fillAmount = 1.0f;
    /// True: the image takes clicks and counts for the pointer-over-interface query.
    bool raycastTarget = true;
};

}  // namespace engine
