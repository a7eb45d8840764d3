// Fades and gates a part of the interface: its alpha multiplies everything drawn on its object
// and below it (nested groups multiply), and it can keep that part from taking the pointer.
#pragma once

#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class CanvasGroup final : public Component {
public:
    static void Describe(Description<CanvasGroup>& d);

    /// 0..1; 0 still lays out and still takes the pointer unless blocksRaycasts is false.
    float alpha = 1.0f;
    /// False: buttons below do not click.
    bool interactable = true;
    /// False: nothing below counts for the pointer (clicks and the pointer-over query pass through).
    bool blocksRaycasts = true;
};

}  // namespace engine
