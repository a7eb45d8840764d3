#include "engine/ui/Image.h"

namespace engine {

void Image::Describe(Description<Image>& d) {
    d.Field("color", &Image::color);
    d.Field("texture", &Image::texture);
    d.Field("fillAmount", &Image::fillAmount);
    d.Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace engine
