// The frame builder: every camera's view of the scene's renderers, culled and batched into one
// frame list for the backend, then the screen's UI and overlay.
//
// Index of this file:
// [SECTION] frame state (items, frustum, lighting, instances)
// [SECTION] the frame builder: camera passes (meshes, sprites, lines, text, billboards)
// [SECTION] the frame builder: the screen pass and batching into draw commands
// [SECTION] captures and screenshots
// [SECTION] public API (the frame hooks, backends, read-back)
#include "engine/render/Renderer.h"

#include <fcntl.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowTarget.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextLabel.h"
#include "engine/render/Texture.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::render {
namespace {

// [SECTION] frame state (items, frustum, lighting, instances)

// Outline width of text in bake pixels of the distance atlas: about a twelfth of a capital.
constexpr float kOutlinePixels = 2.5f;
const Color kDefaultSky{0.55f, 0.78f, 0.96f, 1.0f};

/// One thing to draw before it is sorted: a mesh instance or a range of built vertices.
/// Kept small: a pass makes one for every renderer, label and line in view. Items of a list are
/// made in submission order, which their index in it keeps for ties.
struct Item {
    const Mesh* mesh = nullptr;
    const Texture* texture = nullptr;
    const Font* font = nullptr;
    float outline = 0.0f;
    float depth = 0.0f;  // view distance, for back-to-front order
    uint32_t slot = 0;   // material index on its renderer: overlays draw after what they cover
    uint32_t first = 0;  // scratch instance, or first scratch vertex
    uint32_t count = 0;  // vertices (dynamic items)
    Blend blend = Blend::Opaque;
    DynamicMode mode = DynamicMode::Textured;
    bool doubleSided = false;
    bool floor = false;         // opaque items: lies flat (a floor, drawn after what stands on it)
    bool fogPerVertex = false;  // mesh instances small against the fog's span
    bool colorWrite = true;
};

/// Opaque items that one instanced command draws, `count` of them from `first` once in order.
struct Run {
    uint32_t first = 0;
    uint32_t count = 0;
    float depth = 0.0f;  // of its nearest item
    uint32_t item = 0;   // one of its items, for its state
};

/// The six planes side by side in two groups of four lanes (two lanes that every box passes),
/// so that a box meets all of them at once: most boxes tested are in view, where a plane at a
/// time would test all six anyway. Each lane sums in the order a dot product sums.
struct Frustum {
    using Lanes = float __attribute__((vector_size(16)));
    Lanes nx[2], ny[2], nz[2], w[2], ax[2], ay[2], az[2];
    explicit Frustum(const Mat4& m) {
        for (int i = 0; i < 8; ++i) {
            Vec4 p(0.0f, 0.0f, 0.0f, 1.0f);
            if (i < 6) {
                const Vec4 row(m[0][i / 2], m[1][i / 2], m[2][i / 2], m[3][i / 2]);
                const Vec4 wRow(m[0][3], m[1][3], m[2][3], m[3][3]);
                p = i % 2 == 0 ? wRow + row : wRow - row;
            }
            const int g = i / 4, l = i % 4;
            nx[g][l] = p.x;
            ny[g][l] = p.y;
            nz[g][l] = p.z;
            w[g][l] = p.w;
            ax[g][l] = std::abs(p.x);
            ay[g][l] = std::abs(p.y);
            az[g][l] = std::abs(p.z);
        }
    }
    /// Whether the box reaches the inner side of every plane: its centre's distance plus its
    /// reach toward the plane is not negative.
    bool Intersects(const Bounds& b) const {
        const auto splat = [](float v) { return Lanes{v, v, v, v}; };
        const Lanes cx = splat(b.center.x), cy = splat(b.center.y), cz = splat(b.center.z);
        const Lanes ex = splat(b.extents.x), ey = splat(b.extents.y), ez = splat(b.extents.z);
        const auto outside = [&](int g) {
            const Lanes distance = nx[g] * cx + ny[g] * cy + nz[g] * cz + w[g];
            const Lanes reach = ax[g] * ex + ay[g] * ey + az[g] * ez;
            return distance + reach < Lanes{};
        };
        // Two lanes at a time: the lanes are all ones where outside, zero where not.
        using Pairs = long long __attribute__((vector_size(16)));
        const Pairs out = Pairs(outside(0) | outside(1));
        return (out[0] | out[1]) == 0;
    }
};

/// What one culling mask can see: the active, enabled renderers and labels on its layers, in
/// creation order. Kept from frame to frame and rebuilt only when the scene's activity stamp of
/// those layers moves, so a camera walks what it may draw, not every renderer of the scene.
struct Sight {
    LayerMask mask;
    const Scene* scene = nullptr;
    uint64_t stamp = 0;
    bool used = false;
    std::vector<MeshRenderer*> meshes;
    std::vector<SpriteRenderer*> sprites;
    std::vector<LineRenderer*> lines;
    std::vector<TextLabel*> labels;
};

template <class T>
void Gather(std::vector<T*>& out, LayerMask mask) {
    out.clear();
    for (T* c : Scene::All<T>())
        if (c->IsActiveAndEnabled() && mask.Contains(c->gameObject().layer())) out.push_back(c);
}

/// What a view into a texture last drew there. The same pass over the same data draws the same
/// pixels, which the texture still holds: such a pass is left out of the frame.
struct TargetView {
    std::weak_ptr<Texture> texture;
    uint32_t textureVersion = 0;
    ViewPass pass;
    std::vector<DrawCommand> commands;  // `first` counted from the pass's own data
    std::vector<uint32_t> versions;     // of the textures the commands read
    std::vector<InstanceData> instances;
    std::vector<DynamicVertex> vertices;
};

bool SamePass(const ViewPass& a, const ViewPass& b) {
    const auto sameLight = [](const Lighting& x, const Lighting& y) {
        return x.toLight == y.toLight && x.color == y.color && x.ambientSky == y.ambientSky &&
               x.ambientGround == y.ambientGround;
    };
    return a.view == b.view && a.projection == b.projection && a.eye == b.eye && a.clearColor == b.clearColor &&
           a.clearDepth == b.clearDepth && a.depthTest == b.depthTest && a.background == b.background &&
           a.fogStart == b.fogStart && a.fogEnd == b.fogEnd && sameLight(a.lighting, b.lighting) &&
           a.target == b.target && a.commandCount == b.commandCount;
}

bool SameCommand(const DrawCommand& a, const DrawCommand& b) {
    return a.mesh == b.mesh && a.texture == b.texture && a.font == b.font && a.first == b.first && a.count == b.count &&
           a.blend == b.blend && a.mode == b.mode && a.doubleSided == b.doubleSided && a.depthWrite == b.depthWrite &&
           a.colorWrite == b.colorWrite && a.outline == b.outline && a.clipped == b.clipped &&
           std::equal(a.clip, a.clip + 4, b.clip);
}

template <class T>
bool SameBytes(const std::vector<T>& kept, const std::vector<T>& frame, size_t from) {
    return kept.size() == frame.size() - from &&
           (kept.empty() || std::memcmp(kept.data(), frame.data() + from, kept.size() * sizeof(T)) == 0);
}

struct State {
    std::unique_ptr<Backend> backend = MakeNullBackend();
    FrameList frame;
    RenderStats stats;
    std::vector<Camera*> cameras;
    std::vector<Sight> sights;
    /// The textures this frame's cameras draw into, and whether anything drawn so far shows each.
    std::vector<std::pair<const Texture*, bool>> targets;
    std::vector<TargetView> targetViews;
    std::vector<Item> opaque, transparent, boards;
    /// Sorting scratch: opaque items' runs, each item's run, runs' hash table and sorted places,
    /// sort keys (depth, then index).
    std::vector<Run> runs;
    std::vector<uint32_t> runOf, runRank;
    std::vector<int32_t> runTable;
    std::vector<uint64_t> keys;
    std::vector<InstanceData> scratchInstances;
    std::vector<DynamicVertex> scratchVertices;
    /// The scratch vertices made this pass: the list's size while it is filled, else a count.
    uint32_t scratchVertexCount = 0;
    /// The instances and vertices the frame's commands cover so far: the frame's lists' sizes
    /// while a pass builds them, a count while it only counts them.
    uint32_t instanceCount = 0, vertexCount = 0;
    std::vector<GlyphQuad> glyphs;
    std::vector<Vec3> linePoints, lineSides;
    std::vector<std::filesystem::path> captures;
    /// Plain file names for the working directory (the developer screenshot).
    std::vector<std::string> screenshots;
    std::vector<uint8_t> pixels;
    Material defaultMaterial{"default"};
    uint32_t passFirstCommand = 0;
    /// The scene and its count of created objects that the lists were last sized for.
    const Scene* sizedScene = nullptr;
    uint64_t sizedFor = 0;
    bool sizedWithData = false;

    State() {
        defaultMaterial.SetColor(Color(0.85f, 0.86f, 0.88f, 1.0f));
        // Room for the sorting scratch of a few hundred items in view, so that a run's first
        // busy frames do not grow it one doubling at a time.
        constexpr size_t kItems = 512;
        runs.reserve(64);
        runRank.reserve(64);
        runOf.reserve(kItems);
        runTable.reserve(2 * kItems);
        keys.reserve(kItems);
    }
};

// Never destroyed: assets in static caches retire their GPU slots during exit.
State& S() {
    static State* state = new State;
    return *state;
}

Blend ToBlend(BlendMode m) {
    return m == BlendMode::Opaque ? Blend::Opaque : m == BlendMode::Alpha ? Blend::Alpha : Blend::Additive;
}

Lighting SceneLighting() {
    Lighting l;
    for (Light* light : Scene::All<Light>()) {
        if (!light->IsActiveAndEnabled()) continue;
        l.toLight = -glm::normalize(light->transform().forward());
        l.color = light->color * light->intensity;
        l.ambientSky = light->ambientSky;
        l.ambientGround = light->ambientGround;
        return l;
    }
    // From above and behind a camera that looks along +Z, a little from its right.
    l.toLight = glm::normalize(Vec3(0.35f, 0.7f, -0.62f));
    l.color = LightDefaults::color * LightDefaults::intensity;
    l.ambientSky = LightDefaults::ambientSky;
    l.ambientGround = LightDefaults::ambientGround;
    return l;
}

glm::mat3 NormalMatrix(const Mat4& m) { return glm::transpose(glm::inverse(glm::mat3(m))); }

InstanceData MakeInstance(const Mat4& m, const glm::mat3& n, const Material& mat) {
    InstanceData d;
    for (int i = 0; i < 4; ++i) d.model[i] = m[i];
    for (int i = 0; i < 3; ++i) d.normal[i] = Vec4(n[i], 0.0f);
    d.color = mat.color();
    d.fillColor = mat.fillColor();
    // Without a fill, nothing lies below the level, not even a bottom edge that rounds below 0.
    const float fill = mat.fillLevelName().empty() ? -1.0f : mat.fillLevel();
    d.params = Vec4(mat.flash(), mat.emission(), fill, mat.shader == MaterialShader::Lit ? 1.0f : 0.0f);
    d.uvTransform = Vec4(mat.mainTextureScale, mat.mainTextureOffset);
    return d;
}

// [SECTION] the frame builder: camera passes (meshes, sprites, lines, text, billboards)

Sight& SightOf(State& s, LayerMask mask) {
    Sight* sight = nullptr;
    for (Sight& each : s.sights)
        if (each.mask == mask) sight = &each;
    if (!sight) {
        sight = &s.sights.emplace_back();
        sight->mask = mask;
    }
    sight->used = true;
    Scene* scene = Scene::CurrentOrNull();
    const uint64_t stamp = scene ? scene->ActivityStamp(mask) : 0;
    if (sight->scene != scene || sight->stamp != stamp || !scene) {
        sight->scene = scene;
        sight->stamp = stamp;
        Gather(sight->meshes, mask);
        Gather(sight->sprites, mask);
        Gather(sight->lines, mask);
        Gather(sight->labels, mask);
    }
    return *sight;
}

/// A sight no camera looked through this frame is kept for when one does again (a station's
/// camera comes and goes: its lists keep their room); only a level that keeps changing masks
/// has its unused ones dropped.
void ForgetUnusedSights(State& s) {
    constexpr size_t kKeptSights = 8;
    if (s.sights.size() > kKeptSights) std::erase_if(s.sights, [](const Sight& sight) { return !sight.used; });
    for (Sight& sight : s.sights) sight.used = false;
}

/// Every list a frame fills keeps room for the most that what exists in the scene can fill it
/// with: sized in the frames that created objects (a level's first frame among them), so that
/// pooled objects switched on, a station's camera and the result panel never grow one in the
/// middle of play. Each camera's sight is made here too, with room for all it could see.
void SizeForScene(State& s) {
    size_t meshes = 0, sprites = 0, lines = 0, lineVertices = 0, longestLine = 0, labels = 0, glyphs = 0;
    size_t longestText = 0, cameras = 0;
    for (const MeshRenderer* m : Scene::All<MeshRenderer>()) meshes += m ? 1 : 0;
    for (const SpriteRenderer* p : Scene::All<SpriteRenderer>()) sprites += p ? 1 : 0;
    for (const LineRenderer* l : Scene::All<LineRenderer>()) {
        ++lines;
        longestLine = std::max(longestLine, l->points.size() + 1);
        lineVertices += 6 * (l->points.size() + 1);
    }
    // A label's room is its text's, or the short text every label makes room for.
    constexpr size_t kShortText = 32;
    for (const TextLabel* t : Scene::All<TextLabel>()) {
        ++labels;
        longestText = std::max({longestText, kShortText, t->text.size()});
        glyphs += std::max(kShortText, t->text.size());
    }
    for (const Camera* c : Scene::All<Camera>()) {
        ++cameras;
        Sight* sight = nullptr;
        for (Sight& each : s.sights)
            if (each.mask == c->cullingMask) sight = &each;
        if (!sight) {
            sight = &s.sights.emplace_back();
            sight->mask = c->cullingMask;
        }
        sight->meshes.reserve(meshes);
        sight->sprites.reserve(sprites);
        sight->lines.reserve(lines);
        sight->labels.reserve(labels);
    }
    const size_t boards = RenderQueue::BillboardRoom(), screen = RenderQueue::ScreenRoom();
    const size_t items = meshes + sprites + lines + labels, passes = cameras + 2;
    const size_t vertices = 6 * (boards + sprites + glyphs + screen) + lineVertices;
    s.opaque.reserve(items);
    s.transparent.reserve(items + screen);
    s.boards.reserve(boards);
    for (auto* v : {&s.runOf, &s.runRank}) v->reserve(items);
    s.runs.reserve(items);
    s.keys.reserve(items + boards + screen);
    s.runTable.reserve(std::bit_ceil(std::max<size_t>(64, 2 * items)));
    s.glyphs.reserve(longestText);
    s.linePoints.reserve(longestLine);
    s.lineSides.reserve(longestLine);
    s.cameras.reserve(cameras);
    s.targets.reserve(cameras);
    // The frame holds every pass: what one camera draws, and again what a second one sees of it.
    s.frame.passes.reserve(passes);
    s.frame.commands.reserve(2 * (items + boards) + screen);
    // A backend that reads no frame data gets no instances or vertices built.
    if (!s.backend->ReadsFrameData()) return;
    s.scratchInstances.reserve(meshes);
    s.scratchVertices.reserve(vertices);
    s.frame.instances.reserve(2 * meshes);
    s.frame.vertices.reserve(2 * vertices);
}

/// Sizes the lists again when the scene is new or has created objects since they were sized.
void SizeIfCreated(State& s) {
    if (const Scene* scene = Scene::CurrentOrNull();
        scene && (scene != s.sizedScene || scene->CreatedCount() != s.sizedFor ||
                  s.backend->ReadsFrameData() != s.sizedWithData)) {
        s.sizedScene = scene;
        s.sizedFor = scene->CreatedCount();
        s.sizedWithData = s.backend->ReadsFrameData();
        SizeForScene(s);
    }
}

/// Whether the pass just built into `target` (the frame's last) would draw what the texture
/// holds already; when it would not, it becomes the texture's last view.
bool DrawnAlready(State& s, const std::shared_ptr<Texture>& target, size_t commandsAt, size_t instancesAt,
                  size_t verticesAt) {
    FrameList& f = s.frame;
    const ViewPass& pass = f.passes.back();
    TargetView* view = nullptr;
    for (TargetView& each : s.targetViews)
        if (each.texture.lock() == target) view = &each;
    if (!view) {
        view = &s.targetViews.emplace_back();
        view->texture = target;
        view->textureVersion = target->version() - 1;
    }
    bool same = view->textureVersion == target->version() && SamePass(view->pass, pass) &&
                SameBytes(view->instances, f.instances, instancesAt) &&
                SameBytes(view->vertices, f.vertices, verticesAt);
    for (size_t i = 0; same && i < pass.commandCount; ++i) {
        DrawCommand c = f.commands[commandsAt + i];
        c.first -= uint32_t(c.mesh ? instancesAt : verticesAt);
        // A texture that a camera draws into changes without a new version.
        const bool drawnInto =
            std::any_of(s.targets.begin(), s.targets.end(), [&](const auto& t) { return t.first == c.texture; });
        same = !drawnInto && SameCommand(view->commands[i], c) &&
               view->versions[i] == (c.texture ? c.texture->version() : 0);
    }
    if (same) return true;
    view->textureVersion = target->version();
    view->pass = pass;
    view->commands.clear();
    view->versions.clear();
    for (size_t i = 0; i < pass.commandCount; ++i) {
        DrawCommand c = f.commands[commandsAt + i];
        c.first -= uint32_t(c.mesh ? instancesAt : verticesAt);
        view->commands.push_back(c);
        view->versions.push_back(c.texture ? c.texture->version() : 0);
    }
    view->instances.assign(f.instances.begin() + long(instancesAt), f.instances.end());
    view->vertices.assign(f.vertices.begin() + long(verticesAt), f.vertices.end());
    return false;
}

// A pass that builds its data and one that only counts it go through the same steps: every item
// is culled, sorted and batched into commands alike, so the counted frame's statistics are the
// built frame's. Only the making of instances and vertices is left out (`keep_` false).
class FrameBuilder {
public:
    explicit FrameBuilder(State& s) : s_(s) {}

    /// `keepData`: the pass's instances and vertices are built, not only counted.
    void CameraPass(const Camera& cam, const Lighting& lighting, bool keepData) {
        Texture* target = cam.targetTexture.get();
        const float aspect = target ? float(target->width()) / float(target->height())
                                    : float(s_.frame.width) / float(std::max(1, s_.frame.height));
        ViewPass pass;
        pass.target = target;
        pass.view = cam.ViewMatrix();
        pass.projection = cam.ProjectionMatrix(aspect);
        pass.eye = cam.transform().position();
        pass.clearColor = cam.clearFlags == CameraClear::Color;
        pass.clearDepth = cam.clearFlags != CameraClear::Nothing;
        pass.background = cam.backgroundColor;
        pass.fogStart = cam.fogStart;
        pass.fogEnd = cam.fogEnd;
        pass.lighting = lighting;
        forward_ = cam.transform().forward();
        right_ = cam.transform().right();
        up_ = cam.transform().up();
        eye_ = pass.eye;
        orthographic_ = cam.orthographic;
        const Frustum frustum(pass.projection * pass.view);

        s_.opaque.clear();
        s_.transparent.clear();
        s_.boards.clear();
        s_.scratchInstances.clear();
        Begin(pass, keepData);
        if (!target) HideUnderOpaqueScreenQuads(pass);

        // Every entry is active and enabled: nothing has switched on or off since the lists were
        // checked against the scene's activity stamp.
        const Sight& sight = SightOf(s_, cam.cullingMask);
        for (MeshRenderer* r : sight.meshes) {
            if (!r->mesh) continue;
            const MeshRenderer::Placement& placed = r->PlacedAt(r->gameObject().transform().LocalToWorldMatrix());
            const Mat4& m = placed.world;
            const Bounds& b = placed.bounds;
            if (!frustum.Intersects(b)) continue;
            ++s_.stats.objects;
            const float depth = glm::dot(b.center - eye_, forward_);
            const bool floor = IsFloor(b), fogPerVertex = FogPerVertex(placed.reach, pass);
            static const glm::mat3 kUnused(1.0f);
            const glm::mat3& normal = keep_ ? r->PlacedNormal() : kUnused;
            const size_t count = std::max<size_t>(1, r->materials.size());
            for (size_t i = 0; i < count; ++i) {
                const Material* mat = i < r->materials.size() ? r->materials[i].get() : &s_.defaultMaterial;
                if (!mat) mat = &s_.defaultMaterial;
                Item& it = AddInstance(r->mesh.get(), m, normal, *mat, depth, uint32_t(i));
                it.floor = it.blend == Blend::Opaque && floor;
                it.fogPerVertex = fogPerVertex;
            }
        }
        const Mesh* quad = Mesh::Primitive("quad").get();
        for (SpriteRenderer* sp : sight.sprites) {
            const Mat4 m =
                sp->transform().LocalToWorldMatrix() * glm::scale(Mat4(1.0f), Vec3(sp->size.x, sp->size.y, 1.0f));
            const Bounds b = TransformBounds(quad->localBounds(), m);
            if (!frustum.Intersects(b)) continue;
            ++s_.stats.objects;
            Material mat;
            mat.shader = MaterialShader::Unlit;
            mat.SetColor(sp->color);
            InstanceItem(quad, m, keep_ ? NormalMatrix(m) : glm::mat3(1.0f), mat, sp->texture.get(), Blend::Alpha, true,
                         glm::dot(b.center - eye_, forward_))
                .fogPerVertex = FogPerVertex(glm::length(b.extents), pass);
        }
        for (LineRenderer* l : sight.lines)
            if (l->points.size() >= 2) Line(*l, frustum);
        for (TextLabel* t : sight.labels)
            if (!t->drawnByCanvas && !t->text.empty()) WorldText(*t, frustum);
        for (const Billboard& b : RenderQueue::Billboards()) {
            // A turned square of side `size` stays inside the sphere through its corners.
            const Bounds box{b.position, Vec3(std::abs(b.size) * 0.7072f)};
            if (frustum.Intersects(box)) Board(b);
        }

        EmitOpaque();
        EmitBackToFront(s_.transparent);
        EmitBackToFront(s_.boards);
        End();
    }

    /// UI quads and text over everything, in submission order, in screen pixels.
    // [SECTION] the frame builder: the screen pass and batching into draw commands

    void ScreenPass(bool keepData) {
        const auto& items = RenderQueue::ScreenItems();
        const auto& overlay = RenderQueue::OverlayBatches();
        if (items.empty() && overlay.empty()) return;
        ViewPass pass;
        pass.projection = glm::ortho(0.0f, float(s_.frame.width), 0.0f, float(s_.frame.height), -1.0f, 1.0f);
        pass.clearDepth = false;
        pass.depthTest = false;
        Begin(pass, keepData);
        for (const RenderQueue::ScreenItem& item : items) {
            if (item.kind == RenderQueue::ScreenItem::Kind::Quad)
                ScreenQuadItem(item.quad);
            else
                ScreenTextItem(item.text);
        }
        // The developer overlay over everything, each batch clipped to its own rectangle.
        const auto& vertices = RenderQueue::OverlayVertices();
        for (const OverlayBatch& b : overlay) {
            if (b.vertexCount == 0 || size_t(b.firstVertex) + b.vertexCount > vertices.size()) continue;
            const int x0 = std::max(0, int(std::floor(b.clip.min.x))), y0 = std::max(0, int(std::floor(b.clip.min.y)));
            const int x1 = std::min(s_.frame.width, int(std::ceil(b.clip.max.x)));
            const int y1 = std::min(s_.frame.height, int(std::ceil(b.clip.max.y)));
            if (x1 <= x0 || y1 <= y0) continue;
            Item it = DynamicItem(Blend::Alpha, DynamicMode::Textured, b.texture, 0.0f);
            if (keep_)
                for (uint32_t i = b.firstVertex; i < b.firstVertex + b.vertexCount; ++i) {
                    const OverlayVertex& v = vertices[i];
                    s_.scratchVertices.push_back({Vec3(v.position, 0.0f), v.uv, v.color});
                }
            s_.scratchVertexCount += b.vertexCount;
            const int clip[4] = {x0, y0, x1 - x0, y1 - y0};
            EmitNow(it, clip);
        }
        End();
    }

    void EmptyPass(Color background) {
        ViewPass pass;
        pass.clearColor = true;
        pass.background = background;
        Begin(pass, false);
        End();
    }

private:
    /// The screen's opaque cards (plain quads of full alpha over at least an eighth of the screen)
    /// are drawn over this view: their depth is laid at the near plane first, so the view's
    /// pixels under them fail the depth test instead of being shaded. Each card is taken a pixel
    /// smaller on every side, which keeps every pixel it leaves out one that the card covers.
    void HideUnderOpaqueScreenQuads(const ViewPass& pass) {
        const float w = float(s_.frame.width), h = float(s_.frame.height);
        if (w <= 0.0f || h <= 0.0f) return;
        const Mat4 toWorld = keep_ ? glm::inverse(pass.projection * pass.view) : Mat4(1.0f);
        for (const RenderQueue::ScreenItem& item : RenderQueue::ScreenItems()) {
            const ScreenQuad& q = item.quad;
            if (item.kind != RenderQueue::ScreenItem::Kind::Quad || q.texture || q.color.a < 1.0f) continue;
            const float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
            const Vec2 lo = glm::max(q.rect.min + 1.0f, Vec2(0.0f));
            const Vec2 hi =
                glm::min(Vec2(q.rect.min.x + (q.rect.max.x - q.rect.min.x) * fill, q.rect.max.y) - 1.0f, Vec2(w, h));
            if (hi.x <= lo.x || hi.y <= lo.y || (hi.x - lo.x) * (hi.y - lo.y) * 8.0f < w * h) continue;
            Item it = DynamicItem(Blend::Opaque, DynamicMode::Textured, nullptr, 0.0f);
            it.colorWrite = false;
            Vec3 p[4];
            if (keep_) {
                // Just inside the near plane, where a point brought back to the world and
                // projected again cannot round to the clipped side.
                constexpr float kNear = -0.9999f;
                const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
                for (int i = 0; i < 4; ++i) {
                    const Vec4 v =
                        toWorld * Vec4(corners[i].x / w * 2.0f - 1.0f, corners[i].y / h * 2.0f - 1.0f, kNear, 1.0f);
                    p[i] = Vec3(v) / v.w;
                }
            }
            static constexpr Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            Quad(p, uv, Color(1.0f));
            EmitNow(it);
        }
    }

    /// Fog worked out at the vertices, spread over the triangles between, looks as fog worked
    /// out at every pixel where the shape is small against the distance fog takes to thicken:
    /// distance grows nearly linearly across it. Large shapes (the ground, long lanes) keep
    /// fog per pixel, which a software rasteriser pays for at every pixel they cover.
    /// `reach`: the length of the shape's world box's half size.
    static bool FogPerVertex(float reach, const ViewPass& pass) {
        return pass.fogEnd > pass.fogStart && 2.0f * reach <= 0.25f * (pass.fogEnd - pass.fogStart);
    }

    /// A floor is flat along world up: it covers much of the screen behind what stands on it.
    static bool IsFloor(const Bounds& b) { return b.extents.y <= 0.01f * std::max(b.extents.x, b.extents.z); }

    // Opaque items nearest first, so that what they hide fails the depth test before it is
    // shaded, and floors last. Items that one instanced command can draw (same slot, mesh,
    // texture and sides: a run) stay together, nearest first within it; the runs go in the order
    // of their nearest item. Material slots still go in order: an overlay slot draws after what
    // it covers. Only the runs are sorted whole; a run's own items are put in order only when
    // their instances are built, since a counted run is one range whatever its order.
    void EmitOpaque() {
        std::vector<Item>& items = s_.opaque;
        std::vector<Run>& runs = s_.runs;
        runs.clear();
        s_.runOf.resize(items.size());
        std::vector<int32_t>& table = s_.runTable;
        size_t size = 64;
        while (size < 2 * items.size()) size *= 2;
        table.assign(size, -1);
        uint32_t last = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            // Renderers cloned from one template come one after another: most items join the
            // run the one before joined.
            if (runs.empty() || !SameRun(items[runs[last].item], it)) {
                size_t h = RunHash(it) & (size - 1);
                while (table[h] >= 0 && !SameRun(items[runs[size_t(table[h])].item], it)) h = (h + 1) & (size - 1);
                if (table[h] < 0) {
                    table[h] = int32_t(runs.size());
                    runs.push_back({0, 0, it.depth, uint32_t(i)});
                }
                last = uint32_t(table[h]);
            }
            Run& run = runs[last];
            run.depth = std::min(run.depth, it.depth);
            ++run.count;
            s_.runOf[i] = last;
        }
        std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) {
            const Item &x = items[a.item], &y = items[b.item];
            if (x.slot != y.slot) return x.slot < y.slot;
            if (x.floor != y.floor) return x.floor < y.floor;
            if (a.depth != b.depth) return a.depth < b.depth;
            if (x.mesh != y.mesh) return x.mesh < y.mesh;
            if (x.texture != y.texture) return x.texture < y.texture;
            if (x.doubleSided != y.doubleSided) return x.doubleSided < y.doubleSided;
            return x.fogPerVertex < y.fogPerVertex;
        });
        if (keep_) {
            // Each item's place: its run's range (in run order), then nearest first within it.
            std::vector<uint32_t>& rank = s_.runRank;
            rank.resize(runs.size());
            uint32_t at = 0;
            for (Run& run : runs) {
                rank[s_.runOf[run.item]] = uint32_t(&run - runs.data());
                run.first = at;
                at += run.count;
                run.count = 0;
            }
            std::vector<uint64_t>& keys = s_.keys;
            keys.resize(items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                Run& run = runs[rank[s_.runOf[i]]];
                keys[run.first + run.count++] = (uint64_t(NearFirst(items[i].depth)) << 32) | i;
            }
            for (const Run& run : runs) {
                std::sort(keys.begin() + run.first, keys.begin() + run.first + run.count);
                for (uint32_t k = run.first; k < run.first + run.count; ++k) AddData(items[uint32_t(keys[k])]);
                Command(items[run.item], run.count);
            }
        } else {
            for (const Run& run : runs) Command(items[run.item], run.count);
        }
    }

    /// Back to front, ties in the order they came.
    void EmitBackToFront(const std::vector<Item>& items) {
        std::vector<uint64_t>& keys = s_.keys;
        keys.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) keys[i] = (uint64_t(~NearFirst(items[i].depth)) << 32) | i;
        std::sort(keys.begin(), keys.end());
        // Neighbours in one state go to one command, as they would join it one by one.
        for (size_t i = 0; i < keys.size();) {
            const Item& it = items[uint32_t(keys[i])];
            uint32_t count = 0;
            size_t j = i;
            for (; j < keys.size() && (j == i || SameState(it, items[uint32_t(keys[j])])); ++j) {
                const Item& each = items[uint32_t(keys[j])];
                AddData(each);
                count += each.mesh ? 1 : each.count;
            }
            Command(it, count);
            i = j;
        }
    }

    /// Orders depths as unsigned numbers, nearest (smallest) first; 0 and -0 alike.
    static uint32_t NearFirst(float depth) {
        const float d = depth + 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);  // the browser's C++ library has no std::bit_cast
        return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    }

    /// Drawn by one command when next to each other (unclipped items).
    static bool SameState(const Item& a, const Item& b) {
        return a.mesh == b.mesh && a.texture == b.texture && a.font == b.font && a.blend == b.blend &&
               a.mode == b.mode && a.doubleSided == b.doubleSided && a.outline == b.outline &&
               a.colorWrite == b.colorWrite && a.fogPerVertex == b.fogPerVertex;
    }
    static bool SameRun(const Item& a, const Item& b) {
        return a.slot == b.slot && a.floor == b.floor && a.mesh == b.mesh && a.texture == b.texture &&
               a.doubleSided == b.doubleSided && a.fogPerVertex == b.fogPerVertex;
    }
    static size_t RunHash(const Item& it) {
        size_t h = std::hash<const void*>()(it.mesh) * 0x9E3779B97F4A7C15ull;
        h ^= std::hash<const void*>()(it.texture) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
        h ^= size_t(it.slot) * 31 + size_t(it.floor) * 7 + size_t(it.doubleSided) * 3 + size_t(it.fogPerVertex);
        return h ^ (h >> 29);
    }

    void Begin(const ViewPass& pass, bool keepData) {
        FrameList& f = s_.frame;
        f.passes.push_back(pass);
        s_.passFirstCommand = uint32_t(f.commands.size());
        f.passes.back().firstCommand = s_.passFirstCommand;
        keep_ = keepData;
        s_.scratchVertices.clear();
        s_.scratchVertexCount = 0;
        // Commands join only within a pass, so a built pass after counted ones starts its
        // ranges where the built data ends.
        if (keep_) {
            s_.instanceCount = uint32_t(f.instances.size());
            s_.vertexCount = uint32_t(f.vertices.size());
        }
    }
    void End() {
        ViewPass& p = s_.frame.passes.back();
        p.commandCount = uint32_t(s_.frame.commands.size()) - p.firstCommand;
    }

    Item& AddInstance(const Mesh* mesh, const Mat4& m, const glm::mat3& normal, const Material& mat, float depth,
                      uint32_t slot) {
        const Texture* tex = mat.mainTexture().get();
        return InstanceItem(mesh, m, normal, mat, tex, ToBlend(mat.blend), mat.doubleSided, depth, slot);
    }

    Item& InstanceItem(const Mesh* mesh, const Mat4& m, const glm::mat3& normal, const Material& mat,
                       const Texture* tex, Blend blend, bool doubleSided, float depth, uint32_t slot = 0) {
        Item it;
        it.slot = slot;
        it.mesh = mesh;
        it.texture = tex;
        it.blend = blend;
        it.doubleSided = doubleSided;
        it.depth = depth;
        it.first = uint32_t(s_.scratchInstances.size());
        if (keep_) s_.scratchInstances.push_back(MakeInstance(m, normal, mat));
        std::vector<Item>& list = blend == Blend::Opaque ? s_.opaque : s_.transparent;
        list.push_back(it);
        return list.back();
    }

    Item DynamicItem(Blend blend, DynamicMode mode, const Texture* tex, float depth) {
        Item it;
        it.blend = blend;
        it.mode = mode;
        it.texture = tex;
        it.doubleSided = true;
        it.depth = depth;
        it.first = s_.scratchVertexCount;
        return it;
    }
    void Finish(Item& it, std::vector<Item>& list) {
        it.count = s_.scratchVertexCount - it.first;
        if (it.count > 0) list.push_back(it);
    }
    /// Screen items keep submission order: they go to the frame as they come. `clip`: drawn only
    /// inside (x, y, width, height), the overlay's batches.
    void EmitNow(Item& it, const int* clip = nullptr) {
        it.count = s_.scratchVertexCount - it.first;
        if (it.count > 0) Emit(it, clip);
    }

    /// Two triangles, p[0] p[1] p[2] and p[0] p[2] p[3]; counted only when the pass keeps no data
    /// (`p` may then be unset).
    void Quad(const Vec3 p[4], const Vec2 uv[4], Color c) {
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        s_.scratchVertexCount += 6;
        if (!keep_) return;
        std::vector<DynamicVertex>& out = s_.scratchVertices;
        const size_t n = out.size();
        out.resize(n + 6);
        DynamicVertex* v = out.data() + n;
        for (int i = 0; i < 6; ++i) v[i] = {p[kOrder[i]], uv[kOrder[i]], c};
    }
    /// Counts `n` quads' vertices without making them.
    void CountQuads(size_t n) { s_.scratchVertexCount += uint32_t(6 * n); }

    /// A flat band through the points that keeps facing the camera.
    void Line(const LineRenderer& l, const Frustum& frustum) {
        const Mat4& m = l.transform().LocalToWorldMatrix();
        auto& pts = s_.linePoints;
        auto& sides = s_.lineSides;
        pts.clear();
        sides.clear();
        for (const Vec3& p : l.points) pts.push_back(Vec3(m * Vec4(p, 1.0f)));
        // The band reaches half its width from the points, never further.
        Vec3 lo = pts.front(), hi = pts.front();
        for (const Vec3& p : pts) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        const Vec3 reach(std::abs(l.width) * 0.5f);
        if (!frustum.Intersects(Bounds::FromMinMax(lo - reach, hi + reach))) return;
        const size_t n = pts.size();
        const size_t segments = l.loop ? n : n - 1;
        Vec3 center(0.0f);
        for (const Vec3& p : pts) center += p / float(n);
        for (size_t i = 0; keep_ && i < n; ++i) {
            // Average the sides of the segments meeting at the point so joints close.
            Vec3 side(0.0f);
            const bool hasPrev = l.loop || i > 0, hasNext = l.loop || i + 1 < n;
            const Vec3 toEye = orthographic_ ? -forward_ : glm::normalize(eye_ - pts[i]);
            if (hasPrev) side += SideOf(pts[(i + n - 1) % n], pts[i], toEye);
            if (hasNext) side += SideOf(pts[i], pts[(i + 1) % n], toEye);
            const float len = glm::length(side);
            sides.push_back(len > 1e-6f ? side / len * (l.width * 0.5f) : Vec3(0.0f));
        }
        Color color = l.color;
        const Texture* tex = nullptr;
        if (l.material) {
            color *= l.material->color();
            tex = l.material->mainTexture().get();
        }
        Item it = DynamicItem(l.material ? ToBlend(l.material->blend) : Blend::Alpha, DynamicMode::Textured, tex,
                              glm::dot(center - eye_, forward_));
        if (it.blend == Blend::Opaque) it.blend = Blend::Alpha;
        if (!keep_) CountQuads(segments);
        float u = 0.0f;
        for (size_t i = 0; keep_ && i < segments; ++i) {
            const size_t j = (i + 1) % n;
            const float du = glm::length(pts[j] - pts[i]) / std::max(l.width, 1e-4f);
            const Vec3 p[4] = {pts[i] - sides[i], pts[j] - sides[j], pts[j] + sides[j], pts[i] + sides[i]};
            const Vec2 uv[4] = {{u, 0}, {u + du, 0}, {u + du, 1}, {u, 1}};
            Quad(p, uv, color);
            u += du;
        }
        ++s_.stats.objects;
        Finish(it, s_.transparent);
    }

    static Vec3 SideOf(Vec3 a, Vec3 b, Vec3 toEye) {
        const Vec3 c = glm::cross(b - a, toEye);
        const float len = glm::length(c);
        return len > 1e-6f ? c / len : Vec3(0.0f);
    }

    void WorldText(const TextLabel& t, const Frustum& frustum) {
        const Font* font = t.fontOrDefault();
        if (!font) return;
        const Mat4 m = t.transform().LocalToWorldMatrix();
        const float size = t.fontSize * TextLabel::kWorldUnitsPerPoint;
        const TextLabel::WorldBox& box = t.PlacedBox(*font, size, m);
        if (box.glyphs > 0 && !frustum.Intersects(box.bounds)) return;
        Item it = DynamicItem(Blend::Alpha, DynamicMode::Text, nullptr, glm::dot(Vec3(m[3]) - eye_, forward_));
        it.font = font;
        it.outline = t.outline ? kOutlinePixels * font->distancePerPixel() : 0.0f;
        if (keep_) {
            const std::vector<DynamicVertex>& vertices = t.PlacedQuads(*font, size, m).vertices;
            s_.scratchVertices.insert(s_.scratchVertices.end(), vertices.begin(), vertices.end());
        }
        CountQuads(box.glyphs);
        ++s_.stats.objects;
        Finish(it, s_.transparent);
    }

    void Board(const Billboard& b) {
        Item it = DynamicItem(b.additive ? Blend::Additive : Blend::Alpha,
                              b.texture ? DynamicMode::Textured : DynamicMode::SoftDot, b.texture,
                              glm::dot(b.position - eye_, forward_));
        if (keep_) {
            const float a = b.rotationDegrees * kDeg2Rad, c = std::cos(a), s = std::sin(a);
            const Vec3 r = (c * right_ + s * up_) * (b.size * 0.5f);
            const Vec3 u = (-s * right_ + c * up_) * (b.size * 0.5f);
            const Vec3 p[4] = {b.position - r - u, b.position + r - u, b.position + r + u, b.position - r + u};
            static constexpr Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            Quad(p, uv, b.color);
        } else {
            CountQuads(1);
        }
        Finish(it, s_.boards);
    }

    void ScreenQuadItem(const ScreenQuad& q) {
        const float fill = std::clamp(q.fillAmount, 0.0f, 1.0f);
        if (fill <= 0.0f) return;
        const Vec2 lo = q.rect.min, hi(q.rect.min.x + (q.rect.max.x - q.rect.min.x) * fill, q.rect.max.y);
        const float uMax = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * fill;
        Item it = DynamicItem(Blend::Alpha, DynamicMode::Textured, q.texture, 0.0f);
        const Vec3 p[4] = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}};
        const Vec2 uv[4] = {q.uvMin, {uMax, q.uvMin.y}, {uMax, q.uvMax.y}, {q.uvMin.x, q.uvMax.y}};
        Quad(p, uv, q.color);
        EmitNow(it);
    }

    void ScreenTextItem(const ScreenText& t) {
        const Font* font = t.font ? t.font : Font::Default().get();
        if (!font || !t.text || t.text->empty()) return;
        const std::vector<GlyphQuad>* glyphs = t.glyphs;
        if (!glyphs || font != Font::Default().get()) {
            s_.glyphs.clear();
            font->Layout(*t.text, t.fontSize, t.align, s_.glyphs);
            glyphs = &s_.glyphs;
        }
        const float x = t.align == TextAlign::Left    ? t.rect.min.x
                        : t.align == TextAlign::Right ? t.rect.max.x
                                                      : (t.rect.min.x + t.rect.max.x) * 0.5f;
        const float y = (t.rect.min.y + t.rect.max.y) * 0.5f;
        Item it = DynamicItem(Blend::Alpha, DynamicMode::Text, nullptr, 0.0f);
        it.font = font;
        it.outline = t.outline ? kOutlinePixels * font->distancePerPixel() : 0.0f;
        if (!keep_) CountQuads(glyphs->size());
        for (size_t i = 0; keep_ && i < glyphs->size(); ++i) {
            const GlyphQuad& g = (*glyphs)[i];
            const Vec3 p[4] = {{x + g.min.x, y + g.min.y, 0},
                               {x + g.max.x, y + g.min.y, 0},
                               {x + g.max.x, y + g.max.y, 0},
                               {x + g.min.x, y + g.max.y, 0}};
            const Vec2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
            Quad(p, uv, t.color);
        }
        EmitNow(it);
    }

    /// Appends the item to the frame, joining the previous command when nothing but the data differs.
    void Emit(const Item& it, const int* clip = nullptr) {
        AddData(it);
        Command(it, it.mesh ? 1 : it.count, clip);
    }

    /// The item's instance or vertices, from scratch into the frame, when the pass keeps data.
    void AddData(const Item& it) {
        if (!keep_) return;
        FrameList& f = s_.frame;
        if (it.mesh)
            f.instances.push_back(s_.scratchInstances[it.first]);
        else
            f.vertices.insert(f.vertices.end(), s_.scratchVertices.begin() + it.first,
                              s_.scratchVertices.begin() + it.first + it.count);
    }

    /// Covers the next `count` instances (a mesh item) or vertices in the state of `it`, joining
    /// the previous command when nothing but the data differs.
    void Command(const Item& it, uint32_t count, const int* clip = nullptr) {
        static constexpr int kUnclipped[4] = {0, 0, 0, 0};
        const bool clipped = clip != nullptr;
        if (!clipped) clip = kUnclipped;
        if (it.texture)
            for (auto& [texture, shown] : s_.targets) shown = shown || texture == it.texture;
        FrameList& f = s_.frame;
        DrawCommand* last = f.commands.size() > s_.passFirstCommand ? &f.commands.back() : nullptr;
        const bool sameState = last && last->mesh == it.mesh && last->texture == it.texture && last->font == it.font &&
                               last->blend == it.blend && last->mode == it.mode &&
                               last->doubleSided == it.doubleSided && last->outline == it.outline &&
                               last->clipped == clipped && std::equal(clip, clip + 4, last->clip) &&
                               last->colorWrite == it.colorWrite && last->fogPerVertex == it.fogPerVertex;
        uint32_t& covered = it.mesh ? s_.instanceCount : s_.vertexCount;
        const uint32_t first = covered;
        covered += count;
        if (sameState && last->first + last->count == first) {
            last->count += count;
            return;
        }
        DrawCommand c;
        c.mesh = it.mesh;
        c.texture = it.texture;
        c.font = it.font;
        c.first = first;
        c.count = count;
        c.blend = it.blend;
        c.mode = it.mode;
        c.doubleSided = it.doubleSided;
        c.depthWrite = it.blend == Blend::Opaque;
        c.outline = it.outline;
        c.clipped = clipped;
        c.colorWrite = it.colorWrite;
        c.fogPerVertex = it.fogPerVertex;
        std::copy(clip, clip + 4, c.clip);
        f.commands.push_back(c);
    }

    State& s_;
    Vec3 forward_{0, 0, 1}, right_{1, 0, 0}, up_{0, 1, 0}, eye_{0.0f};
    bool orthographic_ = false;
    bool keep_ = true;
};

// [SECTION] captures and screenshots

void AppendToFile(void* context, void* data, int size) {
    auto* fd = static_cast<int*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (*fd >= 0 && size > 0) {
        const ssize_t n = ::write(*fd, bytes, size_t(size));
        if (n <= 0) {
            ::close(*fd);
            *fd = -1;
            return;
        }
        bytes += n;
        size -= int(n);
    }
}

// The file is opened relative to the working directory without following a symbolic link, so a
// link planted under the screenshot's name cannot send the write anywhere else.
bool WriteScreenshot(const std::string& name, int w, int h, const uint8_t* pixels) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool encoded = stbi_write_png_to_func(AppendToFile, &fd, w, h, 4, pixels, w * 4) != 0;
    if (fd < 0) return false;
    return ::close(fd) == 0 && encoded;
}

void WritePendingCaptures(State& s) {
    if (s.captures.empty() && s.screenshots.empty()) return;
    int w = 0, h = 0;
    if (s.backend->ReadPixels(s.pixels, w, h)) {
        stbi_flip_vertically_on_write(1);
        for (const auto& path : s.captures)
            if (!stbi_write_png(path.string().c_str(), w, h, 4, s.pixels.data(), w * 4))
                Log::Error("cannot write the frame capture " + ShownPath(path.string()));
        for (const auto& name : s.screenshots)
            if (!WriteScreenshot(name, w, h, s.pixels.data()))
                Log::Error("cannot write the screenshot " + ShownPath(name));
    }
    s.captures.clear();
    s.screenshots.clear();
}

}  // namespace

// [SECTION] public API (the frame hooks, backends, read-back)

void InstallRenderer(FrameLoop& loop) {
    loop.AddHook(FramePhase::Animation, [] {
        for (FollowTarget* f : Scene::All<FollowTarget>(ComponentFilter::ActiveAndEnabled))
            f->Advance(Time::DeltaTime());
    });
    loop.AddHook(FramePhase::Render, [] { RenderFrame(); });
    // Also once the frame is over: what end-of-frame routines, destruction hooks and a level
    // load made is sized for in the frame that made it, not in the quiet one that follows.
    loop.AddHook(FramePhase::LevelLoad, [] { SizeIfCreated(S()); });
}

void RenderFrame() {
    State& s = S();
    SizeIfCreated(s);
    s.frame.Clear();
    s.stats = {};
    s.frame.width = Screen::Width();
    s.frame.height = Screen::Height();
    s.instanceCount = s.vertexCount = 0;
    const bool keepData = s.backend->ReadsFrameData();
    FrameBuilder builder(s);
    Camera::Active(s.cameras);
    s.targets.clear();
    for (const Camera* cam : s.cameras)
        if (cam->targetTexture) s.targets.emplace_back(cam->targetTexture.get(), false);
    if (s.targets.size() == s.cameras.size()) builder.EmptyPass(kDefaultSky);
    const Lighting lighting = SceneLighting();
    const size_t firstScreenPass = s.frame.passes.size();
    for (const Camera* cam : s.cameras)
        if (!cam->targetTexture) builder.CameraPass(*cam, lighting, keepData);
    builder.ScreenPass(keepData);
    const size_t firstTargetPass = s.frame.passes.size();
    // A view into a texture is drawn only in frames where something drawn shows that texture
    // (a station's patient shows the heal camera's view; on the open track nothing does). The
    // last first: a view that shows an earlier one's texture asks for it before it is decided.
    int drawn = int(s.cameras.size() - s.targets.size());
    for (auto cam = s.cameras.rbegin(); cam != s.cameras.rend(); ++cam) {
        const Texture* target = (*cam)->targetTexture.get();
        if (!target) continue;
        const auto wanted = std::find_if(s.targets.begin(), s.targets.end(),
                                         [&](const auto& t) { return t.first == target && t.second; });
        if (wanted == s.targets.end()) continue;
        const size_t commandsAt = s.frame.commands.size(), instancesAt = s.frame.instances.size(),
                     verticesAt = s.frame.vertices.size();
        // Built whole even when the frame is only counted: whether it is drawn at all depends on
        // its data being what the texture holds.
        builder.CameraPass(**cam, lighting, true);
        // Unchanged since it was last drawn: the texture shows this frame's view already.
        if (DrawnAlready(s, (*cam)->targetTexture, commandsAt, instancesAt, verticesAt)) {
            s.frame.passes.pop_back();
            s.frame.commands.resize(commandsAt);
            s.frame.instances.resize(instancesAt);
            s.frame.vertices.resize(verticesAt);
            continue;
        }
        ++drawn;
    }
    std::erase_if(s.targetViews, [&](const TargetView& v) {
        const std::shared_ptr<Texture> t = v.texture.lock();
        return !t ||
               std::none_of(s.targets.begin(), s.targets.end(), [&](const auto& e) { return e.first == t.get(); });
    });
    // Drawn before every screen pass, in camera order, so the screen shows this frame's views.
    auto passes = s.frame.passes.begin();
    std::reverse(passes + long(firstTargetPass), s.frame.passes.end());
    std::rotate(passes + long(firstScreenPass), passes + long(firstTargetPass), s.frame.passes.end());

    s.stats.cameras = drawn;
    s.stats.drawCalls = int(s.frame.commands.size());
    for (const DrawCommand& c : s.frame.commands)
        s.stats.triangles += c.mesh ? int(c.count) * c.mesh->triangleCount() : int(c.count / 3);
    ForgetUnusedSights(s);
    s.backend->Execute(s.frame);
    WritePendingCaptures(s);
    RenderQueue::Clear();
}

void UseBackend(std::unique_ptr<Backend> backend) {
    State& s = S();
    s.backend.reset();
    s.backend = backend ? std::move(backend) : MakeNullBackend();
    // A level loaded while the window opened has its patterns made for the first frame now.
    Texture::MakePatternsAhead();
    // A new backend's textures hold none of the views drawn before.
    s.targetViews.clear();
    s.captures.clear();
    s.screenshots.clear();
}

Backend& CurrentBackend() { return *S().backend; }
bool IsDrawing() { return S().backend->Draws(); }
const RenderStats& LastFrameStats() { return S().stats; }

bool CaptureFrame(std::filesystem::path path) {
    if (!IsDrawing()) return false;
    S().captures.push_back(std::move(path));
    return true;
}

bool CapturePending() { return !S().captures.empty(); }

bool SaveScreenshot(std::string_view fileName) {
    if (fileName.empty() || fileName.find('/') != std::string_view::npos ||
        fileName.find('\\') != std::string_view::npos || fileName.find("..") != std::string_view::npos ||
        fileName.find(':') != std::string_view::npos || fileName.find('\0') != std::string_view::npos) {
        Log::Error("screenshot refused: \"" + ShownPath(fileName) + "\" must be a plain file name");
        return false;
    }
    if (!IsDrawing()) return false;
    S().screenshots.emplace_back(fileName);
    return true;
}

bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    return S().backend->ReadPixels(rgba, width, height);
}

void RetireGpuSlot(GpuKind kind, const GpuSlot& slot) {
    Backend& b = *S().backend;
    if (slot.epoch != 0 && slot.epoch == b.epoch()) b.Retire(kind, slot.id);
}

}  // namespace engine::render
