// The game's tween toolkit: each factory stores its arguments in a new, unstarted routine that
// animates one target. The caller picks the owner by starting it (or awaits it inside a routine
// of its own). Progress `lerp` grows by frame delta time x speed per step, so a tween lasts
// 1 / speed seconds. Targets are held by Ref: a target that is gone ends the routine quietly,
// without its end action; so does a missing curve.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace game {

class ExtensionMethod {
public:
    ExtensionMethod() = delete;

    /// World position follows `moveCurve` (clamped to 0..1) from the start to `final`; world
    /// rotation slerps to `finalRot` on the raw time (not the curve). Ends snapped to the final
    /// placement, activated per `isActive`, then destroyed if `destroy`.
    static engine::Routine MoveObject(engine::Ref<engine::Transform> obj, engine::Vec3 final, engine::Quat finalRot,
                                      float speed, bool isActive, const engine::Curve* moveCurve, bool destroy);
    /// Activates `obj`, then rotation = initRot x Euler(axis x curve(lerp) x 360 degrees), local or
    /// world; lerp clamped to 1. Ends by activating per `isActive`.
    static engine::Routine Roll(engine::Ref<engine::Transform> obj, engine::Quat initRot, engine::Vec3 axis,
                                float speed, const engine::Curve* curve, bool isActive, bool isLocal);
    /// Waits `startWaitTime` (at least one frame), activates `obj`, scales it by the curve (unclamped,
    /// may overshoot) from its starting local scale; waits `endWaitTIme`, activates per `isActive`
    /// and, when deactivating without `dontReset`, restores the starting scale.
    static engine::Routine PopObj(engine::Ref<engine::Transform> obj, const engine::Curve* popCurve, float speed,
                                  float startWaitTime, float endWaitTIme, bool isActive, bool dontReset);
    /// A swell of `inc` x `orgScale` at mid-time (a sine pulse), back to `orgScale` at the end.
    /// Always computed from the base the caller passes, so overlapping pulses never build up.
    static engine::Routine BlewUpScale(engine::Ref<engine::Transform> obj, engine::Vec3 orgScale, float inc,
                                       float speed);
    /// Material float "_Flash" of the mesh renderer on `obj` (its own copy) rises from 0 to
    /// `maxFlash` at mid-time and falls back.
    static engine::Routine BlinKFlash(engine::Ref<engine::Transform> obj, float speed, float maxFlash);
    /// Activates the group's object; its alpha follows `curve` (lerp clamped to 1). Ends by
    /// activating per `visible`: the curve alone decides the alpha.
    static engine::Routine OpenCanvasGroup(engine::Ref<engine::CanvasGroup> canvasGroup, float speed, bool visible,
                                           const engine::Curve* curve);
    /// Activates `obj`; its anchored position follows `moveCurve` (clamped to 0..1) to (final.x,
    /// final.y). Ends snapped there and activated per `isActive`.
    static engine::Routine MoveAnchorPos(engine::Ref<engine::RectTransform> obj, engine::Vec3 final, float speed,
                                         bool isActive, const engine::Curve* moveCurve);

    /// A screen position in pixels in units of a UI laid out for `refRes`, matched by width
    /// (`aspectRat` 0), height (1) or a blend; z is ignored.
    static engine::Vec2 ScaledScreenPos(engine::Vec3 screenPos, engine::Vec2 refRes, float aspectRat);
};

}  // namespace game
