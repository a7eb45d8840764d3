// The game's toolkit: tweens, curve and geometry helpers, random helpers.
// Each tween factory stores its arguments in a new, unstarted routine that animates one target.
// The caller picks the owner by starting it (or awaits it inside a routine of its own). Progress
// `lerp` grows by frame delta time x speed per step, so a tween lasts 1 / speed seconds. Targets
// are held by Ref: a target that is gone ends the routine quietly, without its end action; so
// does a missing curve.
//
// Index of this file: [SECTION] tweens the game starts; [SECTION] further tweens
// (ExtensionMethodFurtherTweens.cpp); [SECTION] curve and geometry helpers
// (ExtensionMethodGeometry.cpp); [SECTION] texture helpers (ExtensionMethodTextures.cpp).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace engine {
class CanvasGroup;
class Image;
class RectTransform;
class RenderTexture;
class TextLabel;
class Texture;
}  // namespace engine

namespace game {

class ExtensionMethod {
public:
    ExtensionMethod() = delete;

    // [SECTION] tweens the game starts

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

    // [SECTION] further tweens
    // The same shape as those above (first step inside the start call, a wait for the end of the
    // frame between steps, the end action one wait after the progress reaches its end) unless a
    // contract below says otherwise. Material properties go to the renderer's own copy.

    /// Activates `trans`; local scale = (originScale.x on every axis) + dir x sin(lerpVal pi) x
    /// amp while lerpVal runs to `times` (not 1): `times` half-waves. originScale's y and z are unused.
    static engine::Routine Squeeze(engine::Ref<engine::Transform> trans, engine::Vec3 originScale, engine::Vec3 dir,
                                   float amp, float speed, int times);
    /// "_Flash" rises linearly from 0 to `maxFlash`, then is set back to exactly 0.
    static engine::Routine BlinkFlashModu(engine::Ref<engine::Transform> obj, float speed, float maxFlash);
    /// Each axis follows its own curve toward `final`, lifted by sin(curve x pi) x height on that
    /// axis (an arc 0 at both ends); rotation slerps on the raw time. A given `endObj` is chased:
    /// `final` is re-read from it every step while it exists. Ends on the last `final` read and
    /// `finalRot`, activated per `isActive`.
    static engine::Routine MoveObjectXYZ(engine::Ref<engine::Transform> obj, engine::Vec3 final, engine::Quat finalRot,
                                         float speed, bool isActive, const engine::Curve* moveCurveX,
                                         const engine::Curve* moveCurveY, const engine::Curve* moveCurveZ,
                                         engine::Vec3 height, engine::Ref<engine::Transform> endObj);
    /// Along the Bezier segment pt1..pt2 (GetPoint, so the last step may pass pt2 a little), then
    /// exactly on pt2.
    static engine::Routine MoveObjectOnCurveWithoutRotation(engine::Ref<engine::Transform> obj,
                                                            engine::Ref<engine::Transform> pt1,
                                                            engine::Ref<engine::Transform> pt2, float speed);
    /// As MoveObjectOnCurveWithoutRotation, turned along the curve (GetOrientation); the last
    /// rotation is kept.
    static engine::Routine MoveObjectOnCurveWithRotation(engine::Ref<engine::Transform> obj,
                                                         engine::Ref<engine::Transform> pt1,
                                                         engine::Ref<engine::Transform> pt2, engine::Vec3 upAxis,
                                                         float speed);
    /// The image's alpha from `init` to `final`, its colour channels kept; ends activating the
    /// image's object per `isActive`.
    static engine::Routine FadeOutScreen(engine::Ref<engine::Image> img, float init, float final, float speed,
                                         bool isActive);
    /// A dip along local -Z toward `amplitude` below the start at mid-time, moving at most 5 units
    /// a second; ends back on the start position.
    static engine::Routine ButtonPressed(engine::Ref<engine::Transform> obj, float amplitude, float speed);
    /// Each frame's position lies within 5 x frame delta of `orgLocalPos` toward start + dir x
    /// sin(-lerp pi) x amplitude; ends back on the start position.
    static engine::Routine ButtonPressedWithDirection(engine::Ref<engine::Transform> obj, engine::Vec3 orgLocalPos,
                                                      engine::Vec3 dir, float amplitude, float speed);
    /// "_Emission" = its starting value + inc x sin(lerp pi) clamped to 0..1; past the end the
    /// sine is negative, so the last write is the starting value.
    static engine::Routine BlinkEmission(engine::Ref<engine::Transform> obj, float inc, float speed);
    /// "_Color" from `startCol` to white at mid-time and back to exactly `startCol`.
    static engine::Routine BlinkTint(engine::Ref<engine::Transform> obj, engine::Color startCol, float speed);
    /// Runs on time since start (with a 0.02 s head start), not on lerp: maxCycles swings of the
    /// local scale of at most height, height / 2, height / 3 ... over maxCycles / speed seconds.
    /// Activates `obj`; restores nothing at the end. Needs maxCycles >= 1 and speed > 0 (else it
    /// ends without writing).
    static engine::Routine Bounce(engine::Ref<engine::Transform> obj, int maxCycles, float speed, float height);
    /// As Bounce, for the world rotation: swings of rotAxis x maxAngle degrees (Euler angles),
    /// shrinking from cycle to cycle. Leaves the activation alone.
    static engine::Routine Shake(engine::Ref<engine::Transform> obj, int maxCycles, float speed, float maxAngle,
                                 engine::Vec3 rotAxis);
    /// The fill amount from `init` to `final` over `allowedTime` seconds (0: never advances),
    /// stepping on next-frame waits; a given label shows the fill as "42%" and is hidden at the
    /// end when the meter ends full.
    static engine::Routine FillImageMeter(engine::Ref<engine::Image> img, float init, float final, float allowedTime,
                                          engine::Ref<engine::TextLabel> txt);

    // [SECTION] curve and geometry helpers
    // A curve node is a transform with two handle children: child 0 on the side of the previous
    // node, child 1 on the side of the next. The segment from node1 to node2 is the cubic Bezier
    // curve through node1, node1's child 1, node2's child 0 and node2, in world positions read at
    // the call. A node that lacks a handle the segment needs is a std::out_of_range error.

    /// The segment's point at `t1` (not clamped: outside 0..1 the cubic extrapolates). Writes the
    /// name of each node with fewer than two children to the log, then goes on.
    static engine::Vec3 GetPoint(const engine::Transform& node1, const engine::Transform& node2, float t1);
    /// The segment's length as 19 chords from t = 0 to t = 0.95: the last twentieth of the
    /// parameter is not measured, so a straight segment of length L gives 0.95 L.
    static float GetBezierDistance(const engine::Transform& node1, const engine::Transform& node2);
    /// Unit direction of the curve p0..p3 at `t1`; the zero vector where it is degenerate.
    static engine::Vec3 GetTangent(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, float t1);
    /// T x (T x upAxisRef) for the tangent T, not normalised: the part of `upAxisRef` across the
    /// curve, negated (a level +Z curve with +Y up gives -Y).
    static engine::Vec3 GetNormal(engine::Vec3 p0, engine::Vec3 p1, engine::Vec3 p2, engine::Vec3 p3, float t,
                                  engine::Vec3 upAxisRef);
    /// Looks along the tangent of the segment t1..t2 at `t`, up as close to GetNormal as it can.
    static engine::Quat GetOrientation(const engine::Transform& t1, const engine::Transform& t2, float t,
                                       engine::Vec3 upAxisRef);
    /// The path's first node, then per segment the points at increment, 2 increment, ... ending
    /// exactly on the next node. An empty path, a null node, or an `increment` that cannot advance
    /// the parameter (0, negative, NaN or too small to add in single precision) is a
    /// std::out_of_range error.
    static std::vector<engine::Vec3> GetPointsFromCurve(const std::vector<engine::Ref<engine::Transform>>& curvePath,
                                                        float increment);

    /// For `angle` in (-360, 360) and from <= 0 <= to: the signed angle clamped to [from, to],
    /// written in the 0..360 form (-30 clamped to [-20, 40] gives 340).
    static float ClampAngle(float angle, float from, float to);
    /// `val` wrapped into the range between rangemin and rangemax (either order), then clamped to
    /// [min, max]. A zero-width range gives NaN.
    static float ModularClamp(float val, float min, float max, float rangemin, float rangemax);
    /// Every integer of [min, max) once, in random order; empty when min >= max.
    static std::vector<int> GetRandomIntegerList(int min, int max);
    /// A random point of the box `pos` +- `halfExtents`, drawn x, then y, then z.
    static engine::Vec3 RandomInsideCube(engine::Vec3 pos, engine::Vec3 halfExtents);
    /// Reorders `list` in place; each item swaps with one drawn from below it, so with two or more
    /// items every item leaves its place.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        int n = int(list.size());
        while (n > 0) {
            n -= 1;
            const int k = engine::Random::Range(0, n);
            std::swap(list[size_t(k)], list[size_t(n)]);
        }
    }
    /// True when the pointer (the first touch, else the mouse) is over an interface element that
    /// takes clicks.
    static bool IsPointerOverUIObject();

    // [SECTION] texture helpers
    // Every texture here is readable (its pixels live on the CPU, RGBA8). Sizes below 1 are a
    // std::out_of_range error.

    /// Reads `renTex` back (making it the active render target, and leaving it so) and returns a
    /// targetWidth x targetHeight copy, each pixel sampled bilinearly at its corner (x / width,
    /// y / height), not its centre: even at the source's own size the result is the source
    /// blended with its neighbours, shifted by half a pixel.
    static std::shared_ptr<engine::Texture> ScaleTexture(std::shared_ptr<engine::RenderTexture> renTex, int targetWidth,
                                                         int targetHeight);
    /// `texture` drawn stretched into a new point-filtered sizeX x sizeY render target (which
    /// stays the active one) and read back into a new point-filtered texture.
    static std::shared_ptr<engine::Texture> TexResize(const engine::Texture& texture, int sizeX, int sizeY);
    /// The pixel at (u x width, v x height), each rounded half to even (0.5 on 3 pixels reads
    /// pixel 2); a coordinate equal to the size follows the texture's wrap.
    static engine::Color GetPixelFromUV(engine::Vec2 texCoord, const engine::Texture& tex);
    /// A same-size copy of `mainTex` through a temporary render target; the active render target
    /// is left as it was found.
    static std::shared_ptr<engine::Texture> toTexture2D(const engine::Texture& mainTex);
};

}  // namespace game
