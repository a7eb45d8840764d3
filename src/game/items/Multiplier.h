// An upgrade gate: a kind (`mulType`, shown as its header word) and a value (`curRate`, shown
// as ten times itself with its sign, "+12" / "-4"). Bullets raise the value by 0.2 each; the
// avatar running through gets a fire-rate or range upgrade from it (capped at `maxRate`) and a
// gun change, and the gate's collider goes off so that it acts once. At set-up a gate decides at
// random whether it slides from side to side or stands at the track's edge as one of a pair,
// cloning its twin at the mirrored x.
//
// A gate that comes back from a pool is armed again where it is placed: collider on, a new
// random set-up (its twin, if it had one, is reused rather than cloned anew), so a recycled gate
// plays like a new one and steady play clones nothing. A twin follows its original: it leaves
// the track with it and is armed by it.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class MeshRenderer;
class TextLabel;
}  // namespace engine

namespace game {

class Multiplier : public engine::Component {
public:
    /// Value names double as the header texts.
    enum class MulType { Rate = 0, Range = 1, Grow = 2 };

    /// Element 0: the gate's colour while its value is negative; element 1: zero or positive.
    std::vector<engine::Color> mulCols;
    engine::Ref<engine::TextLabel> headerTxt;
    engine::Ref<engine::TextLabel> mulTxt;
    /// Bounds of the random starting value; maxRate also caps the upgrade given.
    float minRate = 0.0f;
    float maxRate = 0.0f;
    MulType mulType = MulType::Rate;
    /// Element 0: the header panel; element 1: the gate's body.
    std::vector<engine::Ref<engine::MeshRenderer>> mulMesh;
    /// Sliding gates move within [-boundaryX, boundaryX]; paired gates stand at +-boundaryX.
    float boundaryX = 0.0f;
    /// Sideways speed of a sliding gate, units per second.
    float moveSpeed = 0.0f;
    /// True: one of a pair, or marked by the designer to skip the random set-up.
    bool twinned = false;
    /// A sliding gate that also drifts forward once it has been shot.
    bool isMoveZ = false;
    /// How far forward such a gate may drift after its first hit.
    float maxZMove = 0.0f;
    float moveSpeedZ = 0.0f;
    engine::Vec3 orgMulScale{1.0f};
    float incRate = 0.2f;
    /// The current value, kept rounded to tenths.
    float curRate = 0.0f;
    /// The gate slides sideways.
    bool isMoveable = false;
    engine::Vec3 pos{0.0f};
    /// Sliding direction, +1 towards +X or -1.
    int dir = 1;
    /// curRate as drawn at set-up, before rounding; once curRate differs, the display is
    /// refreshed every frame (cheap: an unchanged label text costs a comparison).
    float lastRate = 0.0f;
    bool shooted = false;
    float startMoveZ = 0.0f;

    /// The pair's other gate, cloned by this one (null for a single gate and for a twin).
    engine::Ref<Multiplier> twin;
    /// This gate was cloned as another gate's twin.
    bool isTwin = false;
    /// This gate drew its kind, value and motion at random (it was not designer-twinned).
    bool randomSetUp = false;
    bool isSetUp = false;
    /// The gate's local scale at set-up: the rest scale of its pop.
    engine::Vec3 restScale{1.0f};

    /// Rounds curRate to tenths (halves to even) and refreshes the header, the value text and
    /// the colours.
    void SetMulData();
    /// Adds incRate to curRate. No caller in the game.
    void IncreasePower();

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // Moments the level binds (a sound, most often); nothing happens when left empty.
    /// A bullet hit the gate: raised with the gate's new value.
    engine::Event onHit;
    /// The avatar ran through the gate at a value of 0 or more: raised with that value.
    engine::Event onPassUp;
    /// The avatar ran through the gate at a negative value: raised with that value.
    engine::Event onPassDown;

    static void Describe(engine::Description<Multiplier>& d);

private:
    /// Kind and value: Rate with probability 0.8, else Range; value in [minRate, maxRate].
    void DrawOffer();
    /// Steps 3-4 of the set-up: sliding, or paired with the twin at -boundaryX.
    void DrawMotion();
    void DrawSlideDirection();
    /// Puts the twin at -boundaryX under the gate's parent, cloning it only when there is none.
    void PlaceTwin();
    /// Undoes what passing and hits left behind: collider on, no drift, rest scales, no flash.
    void Rearm();
    /// The game's gate materials on the header and value meshes; with `ownCopies`, each mesh's
    /// own copy of it, as the colour is written into it.
    void UseGateMaterials(bool ownCopies);
    /// OnCreate put the gate materials in place already, as copies.
    bool gateMaterialsCopied_ = false;
};

}  // namespace game

template <>
struct engine::EnumNames<game::Multiplier::MulType> {
    static constexpr std::array names{"Rate", "Range", "Grow"};
};
