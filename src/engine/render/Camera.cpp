#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
float ScreenAspect() { return float(Screen::Width()) / float(std::max(1, Screen::Height())); }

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
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    return glm::mat4_cast(glm::conjugate(t.rotation())) * glm::translate(Mat4(1.0f), -t.position());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // Left-handed: +Z runs into the screen, so +X stays on the right as the game expects.
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect, nearClip, farClip);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1.0f);
    const Vec4 clip = ProjectionMatrix(ScreenAspect()) * view;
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
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && DrawsBefore(c, best))) {
            best = c;
            bestTagged = tagged;
        }
    }
    return best;
}

void Camera::Active(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Scene::All<Camera>(ComponentFilter::ActiveAndEnabled)) out.push_back(c);
    std::sort(out.begin(), out.end(), DrawsBefore);
}

}  // namespace engine
