// A view of the scene. Every active camera draws each frame, lowest depth first, onto the
// whole screen; screen points are pixels with the origin at the lower-left corner.
// Cameras look along their object's +Z with +Y up and +X to the right of the screen.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Component.h"

namespace engine {

class Texture;

enum class CameraClear { Color, Depth, Nothing };

template <>
struct EnumNames<CameraClear> {
    static constexpr std::array names{"Color", "Depth", "Nothing"};
};

class Camera final : public Component {
public:
    static void Describe(Description<Camera>& d);

    bool orthographic = false;
    /// Vertical field of view in degrees (perspective).
    float fieldOfView = 60.0f;
    /// Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    /// Color clears to backgroundColor; Depth keeps what earlier cameras drew.
    CameraClear clearFlags = CameraClear::Color;
    Color backgroundColor{0.55f, 0.78f, 0.96f, 1.0f};
    /// Lower draws first.
    float depth = 0.0f;
    /// Layers this camera draws.
    LayerMask cullingMask = LayerMask::All();
    /// Distance fog toward backgroundColor between these view distances (fogEnd <= fogStart: none).
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    /// Non-null: the camera draws into this texture (its aspect) instead of the screen, before
    /// every screen camera of the frame, so materials that show the texture see this frame's
    /// view; once the frame is drawn the texture's pixels hold the view (read back). It draws
    /// only in frames where something drawn shows the texture and the view differs from the
    /// one the texture holds (what it sees, where, or the texture's own pixels written since):
    /// a view nobody sees, or one that stands still, costs no drawing. Nothing draws with the
    /// null backend, and the pixels stay as they were.
    std::shared_ptr<Texture> targetTexture;

    /// Working values of a shake: its strength (world units at its start), its length and the
    /// real seconds left of it.
    float shakeAmplitude = 0.0f;
    float shakeSeconds = 0.0f;
    float shakeLeft = 0.0f;

    /// Shakes the view sideways and up by up to `amplitude` world units, dying out over `seconds`
    /// of real time (a slowed game still shakes briefly). A stronger shake replaces a weaker
    /// one that is still running; a weaker one leaves it. The camera's transform never moves:
    /// only the view does, so whatever follows or reads the camera's object is undisturbed.
    void Shake(float amplitude, float seconds);
    /// Where the shake puts the view now, in the camera's own axes; zero when still.
    Vec3 ShakeOffset() const;

    /// Screen pixels (x, y, origin lower-left) and z = distance in front of the camera in world units.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// Inverse of WorldToScreenPoint: z is the distance in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// World from camera: the camera's placement without scale, moved by the shake.
    Mat4 ViewMatrix() const;
    /// For a screen of `aspect` = width / height; maps +Z in front of the camera into depth.
    Mat4 ProjectionMatrix(float aspect) const;

    /// The active camera tagged "MainCamera" with the lowest depth, else the lowest-depth active
    /// camera; cameras that draw into a texture are never the main one.
    static Camera* Main();
    /// Active, enabled cameras in drawing order (lowest depth first, creation order on ties).
    static void Active(std::vector<Camera*>& out);

    void OnUpdate() override;

private:
    /// 1 at a shake's start, falling to 0 at its end.
    float ShakeFade() const;
};

}  // namespace engine
