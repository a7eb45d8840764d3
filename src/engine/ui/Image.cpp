/*
 * Describes the image's fields and keeps the render queue's room in step with the images alive.
 */
#include "engine/ui/Image.h"

#include "engine/render/RenderQueue.h"

namespace engine {

Image::Image() { RenderQueue::AddRoom(1, 0); }
// Must give back exactly what the constructor added.
Image::~Image() { RenderQueue::AddRoom(-1, 0); }

void Image::Describe(Description<Image>& d) {
    d.Field("color", &Image::color);
    d.Field("texture", &Image::texture);
    d.Field("fillAmount", &Image::fillAmount);
    d.Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace engine
