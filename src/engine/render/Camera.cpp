/*
 * Computes what a camera sees and which camera comes first. ViewMatrix and ProjectionMatrix supply
 * the transforms, and WorldToScreenPoint chains them to reach pixels. A shake lives in three
 * working values: Shake sets them, OnUpdate counts the time down, and ShakeOffset derives a
 * displacement that enters the view matrix only. Main and Active rank cameras by the same order,
 * DrawsBefore.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// A height of 0 counts as 1 to avoid dividing by zero.
float ScreenAspect() { return float(Screen::Width()) / float(std::max(1, Screen::Height())); }

// Ids break ties in depth, so the sorted order does not vary between frames.
bool DrawsBefore(const Camera* a, const Camera* b) {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->gameObject().id() < b->gameObject().id();
}
}  // namespace

void Camera::Describe(Description<Camera>& d) {
    d.Field("orthographic", &Camera::orthographic);
    d.Field("fieldOfView", &Camera::fieldOfView);
    d.Field("orthographicSize", &Camera::orthographicSize);
    d.Field("nearClip", &Camera::nearClip);
    d.Field("farClip", &Camera::farClip);
    d.Field("clearFlags", &Camera::clearFlags);
    d.Field("backgroundColor", &Camera::backgroundColor);
    d.Field("depth", &Camera::depth);
    d.Field("cullingMask", &Camera::cullingMask);
    d.Field("fogStart", &Camera::fogStart);
    d.Field("fogEnd", &Camera::fogEnd);
    d.Field("targetTexture", &Camera::targetTexture);
    d.State("shakeAmplitude", &Camera::shakeAmplitude);
    d.State("shakeSeconds", &Camera::shakeSeconds);
    d.State("shakeLeft", &Camera::shakeLeft);
}

void Camera::Shake(float amplitude, float seconds) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(amplitude > 0.0f) || !(seconds > 0.0f)) return;
    // Compares with the strength left now, not the starting one: a shake of 1.0 halfway through
    // counts as 0.5, so 0.4 is ignored while 0.5 or 0.6 restarts it.
    if (shakeLeft > 0.0f && ShakeFade() * shakeAmplitude > amplitude) return;
    shakeAmplitude = amplitude;
    shakeSeconds = seconds;
    shakeLeft = seconds;
}

float Camera::ShakeFade() const {
    return shakeSeconds > 0.0f ? std::clamp(shakeLeft / shakeSeconds, 0.0f, 1.0f) : 0.0f;
}

Vec3 Camera::ShakeOffset() const {
    if (shakeLeft <= 0.0f) return Vec3(0.0f);
    // Two sines of unrelated frequencies instead of random draws: a seeded run stays the same
    // run with or without shakes, and the view never jumps from one frame to the next.
    const float t = shakeSeconds - shakeLeft;
    const float a = shakeAmplitude * ShakeFade();
    // Vertical movement reaches at most 70% of the sideways strength, and depth is untouched.
    return Vec3(std::sin(t * 53.0f) * a, std::sin(t * 71.0f + 1.3f) * a * 0.7f, 0.0f);
}

void Camera::OnUpdate() {
    if (shakeLeft > 0.0f) shakeLeft = std::max(0.0f, shakeLeft - Time::UnscaledDeltaTime());
}

// Inverts the placement: move the camera to the origin, then undo its rotation. The conjugate is
// the inverse only for a unit quaternion. The shake is in camera axes, so `r` turns it into world
// space before it is added.
Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const Quat r = t.rotation();
    return glm::mat4_cast(glm::conjugate(r)) * glm::translate(Mat4(1.0f), -(t.position() + r * ShakeOffset()));
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // Left-handed: +Z runs into the screen, so +X stays on the right as the game expects.
    if (orthographic) {
        // Half extents: size 5 at aspect 2 shows 20 by 10 world units.
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect, nearClip, farClip);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = ProjectionMatrix(ScreenAspect()) * view;
    // In perspective w is the distance ahead, so a point level with the camera would divide by
    // zero. Points behind keep a negative w, and the returned z is negative for them.
    const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    return {(clip.x / w * 0.5f + 0.5f) * float(Screen::Width()), (clip.y / w * 0.5f + 0.5f) * float(Screen::Height()),
            view.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const float aspect = ScreenAspect();
    const Vec2 ndc(screen.x / float(Screen::Width()) * 2.0f - 1.0f, screen.y / float(Screen::Height()) * 2.0f - 1.0f);
    Vec3 view;
    if (orthographic) {
        view = {ndc.x * orthographicSize * aspect, ndc.y * orthographicSize, screen.z};
    } else {
        // Half the view's height at that distance: 60 degrees at z = 10 gives about 5.77.
        const float h = std::tan(fieldOfView * kDeg2Rad * 0.5f) * screen.z;
        view = {ndc.x * h * aspect, ndc.y * h, screen.z};
    }
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Camera* Camera::Main() {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* c : Scene::All<Camera>(ComponentFilter::ActiveAndEnabled)) {
        if (c->targetTexture) continue;
        const bool tagged = c->gameObject().CompareTag("MainCamera");
        // The tag outranks depth: a tagged camera at depth 5 beats an untagged one at 0. Between
        // equals, DrawsBefore decides. With no candidate the result is null.
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && DrawsBefore(c, best))) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

// Unlike Main, this includes cameras that draw into a texture.
void Camera::Active(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Scene::All<Camera>(ComponentFilter::ActiveAndEnabled)) out.push_back(c);
    std::sort(out.begin(), out.end(), DrawsBefore);
}

}  // namespace engine
