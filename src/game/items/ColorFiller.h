// A fillable bottle. On the track it is a target that may slide: every bullet hit pours in
// `incVal` of oil, and when it is full, or as soon as the avatar touches it, it hops onto the
// side lane at x = -walkDisX, joins the avatar's follower line and slides on along +Z until a
// collector takes it. Given a strength by the end area it is a chest box of the end wall
// instead: it stands still, shows its strength, vanishes with a shine when full, and ends the
// run when the avatar runs into it.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class TextLabel;
}

namespace game {

class SpaBottle;

class ColorFiller : public engine::Component {
public:
    /// Chest box: shows its strength until the first fill; a track bottle shows nothing.
    engine::Ref<engine::TextLabel> fillTxt;
    /// Fill added by one bullet hit, as a fraction of a full bottle.
    float incVal = 0.0f;
    /// The random starting x lies within +-boundaryX; a sliding bottle turns at +-boundaryX.
    float boundaryX = 0.0f;
    /// Keeps the x it was placed at (no random x, no random choice of sliding).
    bool posSet = false;
    /// A sliding bottle that also drifts forward once it has been shot.
    bool isMoveZ = false;
    /// How far forward such a bottle drifts after its first hit.
    float maxZMove = 0.0f;
    float moveSpeedZ = 0.0f;
    /// Sideways speed of a sliding bottle, units per second.
    float moveSpeed = 0.0f;
    bool isMoveable = false;
    /// Sliding direction, +1 or -1.
    int dir = 1;
    /// Forward speed on the side lane, units per second.
    float sideTrackSpeed = 0.0f;

    /// Set by SetStrength: a chest box of the end wall.
    bool isEndArea = false;
    /// The side-lane target; a released bottle takes its x from it.
    engine::Vec3 tarPos{0.0f};

    /// Marks this as a chest box whose every hit fills 5 / strength (strength 0: the first hit
    /// fills it) and shows the strength on the label. The second argument has no effect.
    void SetStrength(int strength, int i);
    /// One hit's worth of oil; a full bottle hops to the side lane, a full box shines and vanishes.
    void FillCream();
    /// Clears the label (a bottle without one shows nothing).
    void SetFillTxt();
    /// Leaves the track: no more sliding, collider off, and the hop to the side lane.
    void GoToSidePlat();
    /// Switches the collider on the bottle's own object, if it has one.
    void SetColliderEnabled(bool switchOn);
    /// The hop to the side lane (3 ahead, about 1/3 s), then the follower line.
    engine::Routine MoveSideWays();
    /// Moves `obj` from where it is to `final` (or to `endObj` + `offset` while `endObj` lives),
    /// each axis along its own curve of the progress, with an arc of sin(pi c) x `height` on
    /// top; the progress grows by frame delta time x `speed`. Ends exactly at the target.
    static engine::Routine MoveObjectXYZ(engine::Ref<engine::Transform> obj, engine::Vec3 final, float speed,
                                         const engine::Curve* moveCurveX, const engine::Curve* moveCurveY,
                                         const engine::Curve* moveCurveZ, engine::Vec3 height, engine::Vec3 offset,
                                         engine::Ref<engine::Transform> endObj);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A bullet poured in: raised with the fill share after it (a chest box rises in pitch).
    engine::Event onHit;
    /// The bottle hops onto the side lane.
    engine::Event onRelease;
    /// A full chest box bursts.
    engine::Event onBurst;
    /// The avatar runs into a chest box that still stands.
    engine::Event onPlayerHit;

    static void Describe(engine::Description<ColorFiller>& d);

    // Working state, kept by set-up, hits and the hop.
    engine::Ref<SpaBottle> spaBottle;
    bool shooted = false;
    float startMoveZ = 0.0f;
    /// On the side lane, sliding along +Z.
    bool released = false;
    /// Full: further hits pop it without filling.
    bool oilComp = false;
    engine::Vec3 orgScale{1.0f};
    engine::Vec3 pos{0.0f};
};

}  // namespace game
