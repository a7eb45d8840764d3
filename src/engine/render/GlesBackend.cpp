// Draws frame lists with OpenGL ES 3.0: instanced lit meshes and one pass of built geometry
// (text, lines, billboards, UI), into a multisampled framebuffer of its own that is resolved
// into a plain one. Captures read the resolved one, so a window and a headless run give the
// same pixels; a window then gets it drawn into its own framebuffer.
//
// Index of this file:
// [SECTION] shaders (lit instanced meshes, built geometry, the window's copy)
// [SECTION] programs
// [SECTION] the backend: executing a frame list, reading pixels back
// [SECTION] GPU meshes and textures (made on first use, retired by epoch)
// [SECTION] drawing one command
// [SECTION] render targets (multisampled and resolved framebuffers)
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "MipChain.h"
#include "engine/core/Log.h"
#include "engine/render/Backend.h"
#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine::render {
namespace {

// [SECTION] shaders (lit instanced meshes, built geometry, the window's copy)

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iFillColor;
layout(location = 12) in vec4 iParams;
layout(location = 13) in vec4 iUvTransform;
uniform mat4 uViewProjection;
uniform vec2 uMeshHeight;  // lowest local y, 1 / local height
#if FOG == 2
uniform vec3 uEye;
uniform vec2 uFog;
out float vFog;
#endif
#if FLATLIGHT
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
flat out vec3 vLight;
#endif
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
// An instance's own values are the same at every vertex: not interpolated, which a software
// rasteriser would do for every pixel.
flat out vec4 vColor;
flat out vec4 vFillColor;
flat out vec4 vParams;
out float vLevel;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUv = aUv * iUvTransform.xy + iUvTransform.zw;
    vColor = iColor;
    vFillColor = iFillColor;
    vParams = iParams;
    vLevel = (aPosition.y - uMeshHeight.x) * uMeshHeight.y;
#if FOG == 2
    vFog = clamp((length(world.xyz - uEye) - uFog.x) * uFog.y, 0.0, 1.0);
#endif
#if FLATLIGHT
    vec3 n = normalize(vNormal);
    vLight = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * max(dot(n, uToLight), 0.0);
#endif
    gl_Position = uViewProjection * world;
}
)";

// FLATLIGHT: every triangle's corners share one normal and only front faces show, so the light
// is the same over the triangle: worked out at its last corner, not at every pixel.
// Fragment shaders are built in variants (the #defines BuildProgram puts after the version
// line): a software rasteriser runs both sides of a branch for every pixel, so what a draw does
// not need (a texture that is plain white, fog in a pass without it) is left out, not skipped.
const char* const kLitFragment = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vFillColor;
flat in vec4 vParams;  // flash, emission, fill amount, lit
in float vLevel;
#if FOG == 2
in float vFog;
#endif
#if FLATLIGHT
flat in vec3 vLight;
#endif
uniform sampler2D uTexture;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uEye;
uniform vec2 uFog;  // start, 1 / (end - start)
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
#if TEXTURED
    vec4 base = (vLevel < vParams.z ? vFillColor : vColor) * texture(uTexture, vUv);
#else
    vec4 base = vLevel < vParams.z ? vFillColor : vColor;
#endif
    vec3 rgb = base.rgb;
    if (vParams.w > 0.5) {
#if FLATLIGHT
        rgb = base.rgb * vLight;
#else
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        // Hemisphere ambient fills the side away from the sun, so nothing turns black.
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        rgb = base.rgb * (ambient + uLightColor * max(dot(n, uToLight), 0.0));
#endif
    }
    rgb += base.rgb * vParams.y;
    rgb = mix(rgb, vec3(1.0), clamp(vParams.x, 0.0, 1.0));
#if FOG == 1
    rgb = mix(rgb, uFogColor, clamp((length(vWorld - uEye) - uFog.x) * uFog.y, 0.0, 1.0));
#elif FOG == 2
    rgb = mix(rgb, uFogColor, vFog);
#endif
    outColor = vec4(rgb, base.a);
}
)";

const char* const kDynamicVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorld = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// MODE: 0 textured, 1 distance-field text, 2 outlined text, 3 soft dot, 4 plain colour.
const char* const kDynamicFragment = R"(
precision highp float;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uOutline;  // text outline width in distance units
uniform vec3 uEye;
uniform vec2 uFog;
uniform vec3 uFogColor;
out vec4 outColor;
const vec3 kOutlineColor = vec3(0.07, 0.08, 0.14);
void main() {
    vec4 c;
#if MODE == 1 || MODE == 2
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d) * 0.75, 0.002);
    float inside = smoothstep(0.5 - w, 0.5 + w, d);
#if MODE == 2
    float edge = smoothstep(0.5 - uOutline - w, 0.5 - uOutline + w, d);
    c = vec4(mix(kOutlineColor, vColor.rgb, inside), vColor.a * edge);
#else
    c = vec4(vColor.rgb, vColor.a * inside);
#endif
#elif MODE == 3
    vec2 p = vUv * 2.0 - 1.0;
    float a = clamp(1.0 - dot(p, p), 0.0, 1.0);
    c = vec4(vColor.rgb, vColor.a * a * a);
#elif MODE == 4
    c = vColor;
#else
    c = texture(uTexture, vUv) * vColor;
#endif
    if (c.a <= 0.002) discard;
#if FOG
    c.rgb = mix(c.rgb, uFogColor, clamp((length(vWorld - uEye) - uFog.x) * uFog.y, 0.0, 1.0));
#endif
    outColor = c;
}
)";

// A window's frame is the resolved one fetched pixel for pixel by one triangle over the view.
// Not glBlitFramebuffer: a software rasteriser turns that blit (between framebuffers of other
// formats and row orders) into a draw with shaders of its own, which cost the first frame
// three times what this program does.
const char* const kCopyVertex = R"(
void main() {
    // Corners (-1, -1), (3, -1), (-1, 3).
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
)";

const char* const kCopyFragment = R"(
precision highp float;
uniform mediump sampler2D uTexture;
out vec4 outColor;
void main() {
    outColor = texelFetch(uTexture, ivec2(gl_FragCoord.xy), 0);
}
)";

// [SECTION] programs

GLuint Compile(GLenum type, const std::string& defines, const char* body) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {"#version 300 es\n", defines.c_str(), body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, meshHeight = -1, texture = -1, toLight = -1, lightColor = -1, ambientSky = -1,
          ambientGround = -1, eye = -1, fog = -1, fogColor = -1, outline = -1;
    /// The pass whose uniforms it holds (the backend's count of passes).
    uint64_t pass = 0;

    void Build(const char* vs, const char* fs, const std::string& defines) {
        const GLuint v = Compile(GL_VERTEX_SHADER, defines, vs), f = Compile(GL_FRAGMENT_SHADER, defines, fs);
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            throw std::runtime_error(std::string("shaders do not link: ") + log);
        }
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        meshHeight = glGetUniformLocation(id, "uMeshHeight");
        texture = glGetUniformLocation(id, "uTexture");
        toLight = glGetUniformLocation(id, "uToLight");
        lightColor = glGetUniformLocation(id, "uLightColor");
        ambientSky = glGetUniformLocation(id, "uAmbientSky");
        ambientGround = glGetUniformLocation(id, "uAmbientGround");
        eye = glGetUniformLocation(id, "uEye");
        fog = glGetUniformLocation(id, "uFog");
        fogColor = glGetUniformLocation(id, "uFogColor");
        outline = glGetUniformLocation(id, "uOutline");
    }
};

uint32_t NextEpoch() {
    static uint32_t epoch = 0;
    return ++epoch;
}

// [SECTION] the backend: executing a frame list, reading pixels back

class GlesBackend final : public Backend {
public:
    explicit GlesBackend(GlTarget target) : target_(target), epoch_(NextEpoch()) {
        // Both shaders compile here once, so a context that cannot run them fails at once; the
        // other variants are made when a frame first needs them.
        BuildProgram(2);              // plain lit meshes
        BuildProgram(kPrograms - 3);  // plain-coloured built geometry
        glGenBuffers(1, &instanceBuffer_);
        glGenBuffers(1, &vertexBuffer_);
        glGenVertexArrays(1, &dynamicVao_);
        glBindVertexArray(dynamicVao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        const GLsizei stride = sizeof(DynamicVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(DynamicVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(DynamicVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(DynamicVertex, color));
        glBindVertexArray(0);
        if (target_ == GlTarget::Window) {
            copyProgram_.Build(kCopyVertex, kCopyFragment, "");
            glGenVertexArrays(1, &copyVao_);
        }
        // Multisampling smooths edges for next to nothing on a GPU, but triples the frame time of
        // a software rasteriser, which then could not hold 30 frames a second.
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        const bool software = name.find("llvmpipe") != std::string::npos ||
                              name.find("softpipe") != std::string::npos ||
                              name.find("SwiftShader") != std::string::npos;
        samples_ = !software && maxSamples >= 4 ? 4 : 0;
    }

    ~GlesBackend() override {
        for (GpuMesh& m : meshes_) FreeMesh(m);
        for (TextureTarget& tt : textureTargets_) {
            if (tt.fbo) glDeleteFramebuffers(1, &tt.fbo);
            if (tt.depth) glDeleteRenderbuffers(1, &tt.depth);
        }
        for (GLuint& t : textures_)
            if (t) glDeleteTextures(1, &t);
        DestroyTargets();
        glDeleteBuffers(1, &instanceBuffer_);
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteVertexArrays(1, &dynamicVao_);
        if (copyVao_) glDeleteVertexArrays(1, &copyVao_);
        if (copyProgram_.id) glDeleteProgram(copyProgram_.id);
        for (Program& p : programs_)
            if (p.id) glDeleteProgram(p.id);
    }

    bool Draws() const override { return true; }
    uint32_t epoch() const override { return epoch_; }

    void Retire(GpuKind kind, uint32_t id) override {
        (kind == GpuKind::Mesh ? retiredMeshes_ : retiredTextures_).push_back(id);
    }

    void Execute(const FrameList& frame) override {
        FreeRetired();
        if (frame.width <= 0 || frame.height <= 0) return;
        EnsureTargets(frame.width, frame.height);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glViewport(0, 0, width_, height_);

        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.instances.size() * sizeof(InstanceData)),
                     frame.instances.empty() ? nullptr : frame.instances.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(DynamicVertex)),
                     frame.vertices.empty() ? nullptr : frame.vertices.data(), GL_STREAM_DRAW);

        glFrontFace(GL_CW);  // the view is left-handed, which mirrors the meshes' winding
        glCullFace(GL_BACK);
        glDepthFunc(GL_LEQUAL);
        usedProgram_ = 0;
        for (const ViewPass& pass : frame.passes) {
            if (pass.target)
                BindTextureTarget(*pass.target);
            else if (boundToTexture_) {
                glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
                glViewport(0, 0, width_, height_);
                boundToTexture_ = false;
            }
            GLbitfield clear = 0;
            if (pass.clearColor) {
                glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.0f);
                clear |= GL_COLOR_BUFFER_BIT;
            }
            if (pass.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
            glDepthMask(GL_TRUE);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // clears are masked too
            if (clear) glClear(clear);
            if (pass.depthTest)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            pass_ = &pass;
            ++passCount_;
            for (uint32_t i = 0; i < pass.commandCount; ++i) Draw(frame.commands[pass.firstCommand + i]);
            if (pass.target) FinishTextureTarget(*pass.target);
        }
        if (boundToTexture_) {
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
            glViewport(0, 0, width_, height_);
            boundToTexture_ = false;
        }
        glBindVertexArray(0);
        // Blits are clipped by the scissor too.
        glDisable(GL_SCISSOR_TEST);

        // Resolve the samples into the plain framebuffer that captures read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        if (drawFbo_ != resolveFbo_)
            glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (target_ == GlTarget::Window) CopyToWindow();
        drawn_ = true;
        // glGetError waits for the GPU (in a browser, a round trip to its GPU process): release
        // builds ask only over the first frames, where a fault in set-up or in a level's
        // assets shows, and debug builds every frame.
#if defined(NDEBUG)
        const bool checkErrors = !errorLogged_ && framesChecked_ < kErrorCheckFrames;
#else
        const bool checkErrors = !errorLogged_;
#endif
        if (framesChecked_ < kErrorCheckFrames) ++framesChecked_;
        if (const GLenum error = checkErrors ? glGetError() : GL_NO_ERROR; error != GL_NO_ERROR) {
            errorLogged_ = true;
            Log::Error("GL error " + std::to_string(error) + " while drawing a frame");
        }
    }

    void Finish() override { glFinish(); }

    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override {
        if (!drawn_) return false;
        rgba.resize(size_t(width_) * size_t(height_) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        width = width_;
        height = height_;
        return true;
    }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        float minY = 0, inverseHeight = 0;
        bool flatFaces = false;  ///< the three corners of every triangle share their normal
    };

    // [SECTION] GPU meshes and textures (made on first use, retired by epoch)

    static void FreeMesh(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = {};
    }

    void FreeRetired() {
        for (uint32_t id : retiredMeshes_) {
            FreeMesh(meshes_[id - 1]);
            freeMeshIds_.push_back(id);
        }
        for (uint32_t id : retiredTextures_) {
            for (TextureTarget& tt : textureTargets_)
                if (tt.textureId == id && tt.fbo) {
                    glDeleteFramebuffers(1, &tt.fbo);
                    glDeleteRenderbuffers(1, &tt.depth);
                    tt = {};
                }
            glDeleteTextures(1, &textures_[id - 1]);
            textures_[id - 1] = 0;
            freeTextureIds_.push_back(id);
        }
        retiredMeshes_.clear();
        retiredTextures_.clear();
    }

    const GpuMesh& EnsureMesh(const Mesh& mesh) {
        if (mesh.gpu.epoch == epoch_) return meshes_[mesh.gpu.id - 1];
        uint32_t id;
        if (!freeMeshIds_.empty()) {
            id = freeMeshIds_.back();
            freeMeshIds_.pop_back();
        } else {
            meshes_.emplace_back();
            id = uint32_t(meshes_.size());
        }
        GpuMesh& g = meshes_[id - 1];
        const MeshData& d = mesh.meshData();
        std::vector<float> interleaved;
        interleaved.reserve(d.positions.size() * 8);
        for (size_t i = 0; i < d.positions.size(); ++i) {
            const Vec3 n = i < d.normals.size() ? d.normals[i] : Vec3(0, 1, 0);
            const Vec2 uv = i < d.uvs.size() ? d.uvs[i] : Vec2(0.0f);
            interleaved.insert(interleaved.end(),
                               {d.positions[i].x, d.positions[i].y, d.positions[i].z, n.x, n.y, n.z, uv.x, uv.y});
        }
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)(6 * sizeof(float)));
        for (GLuint a = 3; a < 14; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        g.indexCount = GLsizei(d.indices.size());
        g.flatFaces = d.normals.size() == d.positions.size();
        for (size_t i = 0; g.flatFaces && i + 2 < d.indices.size(); i += 3) {
            const uint32_t a = d.indices[i], b = d.indices[i + 1], c = d.indices[i + 2];
            g.flatFaces =
                std::max({a, b, c}) < d.normals.size() && d.normals[b] == d.normals[a] && d.normals[c] == d.normals[a];
        }
        const Bounds& b = mesh.localBounds();
        g.minY = b.min().y;
        g.inverseHeight = b.extents.y > 0 ? 1.0f / (2.0f * b.extents.y) : 0.0f;
        mesh.gpu = {epoch_, id, 0};
        return g;
    }

    static bool HasMips(const Texture& t) {
        // Repeating patterns are seen at grazing angles along the track: they need mipmaps.
        return t.filter == TextureFilter::Linear && t.wrap == TextureWrap::Repeat && (t.width() > 1 || t.height() > 1);
    }

    /// A framebuffer over the texture's GPU copy with a depth buffer of its size, made once per
    /// texture slot and bound with the texture's viewport.
    void BindTextureTarget(const Texture& t) {
        const GLuint tex = EnsureTexture(t);
        TextureTarget* found = nullptr;
        for (TextureTarget& tt : textureTargets_)
            if (tt.textureId == t.gpu.id) found = &tt;
        if (found && (found->width != t.width() || found->height != t.height())) {
            glDeleteFramebuffers(1, &found->fbo);
            glDeleteRenderbuffers(1, &found->depth);
            *found = {};
            found->textureId = t.gpu.id;
        }
        if (!found) {
            textureTargets_.push_back({});
            found = &textureTargets_.back();
            found->textureId = t.gpu.id;
        }
        if (!found->fbo) {
            found->width = t.width();
            found->height = t.height();
            glGenFramebuffers(1, &found->fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, found->fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
            glGenRenderbuffers(1, &found->depth);
            glBindRenderbuffer(GL_RENDERBUFFER, found->depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width(), t.height());
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, found->depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("the frame buffer over texture \"" + t.name() + "\" is incomplete");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, found->fbo);
        glViewport(0, 0, t.width(), t.height());
        boundToTexture_ = true;
    }

    /// Reads the drawn view back into the texture's pixels (its GPU copy already holds them, so
    /// nothing is uploaded again) and rebuilds its mipmaps.
    void FinishTextureTarget(Texture& t) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, t.data());
        if (HasMips(t)) {
            glBindTexture(GL_TEXTURE_2D, textures_[t.gpu.id - 1]);
            glGenerateMipmap(GL_TEXTURE_2D);
        }
    }

    GLuint EnsureTexture(const Texture& t) {
        if (t.gpu.epoch != epoch_) {
            uint32_t id;
            if (!freeTextureIds_.empty()) {
                id = freeTextureIds_.back();
                freeTextureIds_.pop_back();
            } else {
                textures_.push_back(0);
                id = uint32_t(textures_.size());
            }
            glGenTextures(1, &textures_[id - 1]);
            t.gpu = {epoch_, id, 0};
        }
        const GLuint tex = textures_[t.gpu.id - 1];
        if (t.gpu.version != t.version()) {
            glBindTexture(GL_TEXTURE_2D, tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
            const bool linear = t.filter == TextureFilter::Linear;
            const bool mips = HasMips(t);
            if (mips) UploadMipLevels(t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            mips     ? GL_LINEAR_MIPMAP_LINEAR
                            : linear ? GL_LINEAR
                                     : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            const GLint wrap = t.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            t.gpu.version = t.version();
        }
        return tex;
    }

    /// Levels 1 and down of the bound texture, made on the CPU (MipChain.h).
    void UploadMipLevels(const Texture& t) {
        int w = t.width(), h = t.height();
        const uint8_t* above = t.data();
        for (int level = 1; w > 1 || h > 1; ++level) {
            std::vector<uint8_t>& next = mipScratch_[level % 2];
            NextMipLevel(above, w, h, next);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            above = next.data();
        }
    }

    // [SECTION] drawing one command

    // Programs: lit meshes plain or textured, each lit per pixel or per face (FLATLIGHT), then
    // built geometry in the fragment shader's five MODEs (0 textured, 1 text, 2 outlined text,
    // 3 soft dot, 4 plain colour); each in three FOG forms: none, per pixel, per vertex (meshes
    // only). Meshes in a pass without fog take the per-vertex form, whose fog is then exactly
    // zero: one program fewer for a software rasteriser to compile for such a pass (a camera
    // into a texture) than a form of their own, for one interpolated value a pixel.
    static constexpr size_t kPrograms = 27;
    static constexpr size_t kLitKinds = 4;

    static size_t ProgramIndex(const DrawCommand& c, bool fog, bool flatFaces) {
        size_t kind = 0;
        if (c.mesh)
            kind = (c.texture ? 1 : 0) + (flatFaces && !c.doubleSided ? 2 : 0);
        else
            kind = kLitKinds + size_t(c.mode == DynamicMode::Text      ? (c.outline > 0.0f ? 2 : 1)
                                      : c.mode == DynamicMode::SoftDot ? 3
                                      : c.texture                      ? 0
                                                                       : 4);
        if (c.mesh) return kind * 3 + (fog && !c.fogPerVertex ? 1 : 2);
        return kind * 3 + (fog ? 1 : 0);
    }

    void BuildProgram(size_t index) {
        const size_t kind = index / 3;
        const bool lit = kind < kLitKinds;
        std::string defines = lit ? "#define TEXTURED " + std::to_string(kind % 2) + "\n#define FLATLIGHT " +
                                        std::to_string(kind / 2) + "\n"
                                  : "#define MODE " + std::to_string(kind - kLitKinds) + "\n";
        defines += "#define FOG " + std::to_string(index % 3) + "\n";
        programs_[index].Build(lit ? kLitVertex : kDynamicVertex, lit ? kLitFragment : kDynamicFragment, defines);
    }

    /// The program the command needs, in use and holding the current pass's uniforms; made on
    /// first use. Null when it cannot be made (said once in the log).
    Program* UseProgram(const DrawCommand& c, bool flatFaces) {
        const size_t index = ProgramIndex(c, pass_->fogEnd > pass_->fogStart, flatFaces);
        Program& p = programs_[index];
        if (!p.id) {
            if (programFailed_[index]) return nullptr;
            try {
                BuildProgram(index);
            } catch (const std::runtime_error& e) {
                programFailed_[index] = true;
                Log::Error(e.what());
                return nullptr;
            }
        }
        if (usedProgram_ != p.id) {
            glUseProgram(p.id);
            usedProgram_ = p.id;
        }
        if (p.pass != passCount_) {
            SetPassUniforms(p, *pass_);
            p.pass = passCount_;
        }
        return &p;
    }

    void SetPassUniforms(const Program& p, const ViewPass& pass) {
        const Mat4 vp = pass.projection * pass.view;
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &vp[0][0]);
        glUniform1i(p.texture, 0);
        const Lighting& l = pass.lighting;
        if (p.toLight >= 0) {
            glUniform3f(p.toLight, l.toLight.x, l.toLight.y, l.toLight.z);
            glUniform3f(p.lightColor, l.color.r, l.color.g, l.color.b);
            glUniform3f(p.ambientSky, l.ambientSky.r, l.ambientSky.g, l.ambientSky.b);
            glUniform3f(p.ambientGround, l.ambientGround.r, l.ambientGround.g, l.ambientGround.b);
        }
        glUniform3f(p.eye, pass.eye.x, pass.eye.y, pass.eye.z);
        const bool fog = pass.fogEnd > pass.fogStart;
        glUniform2f(p.fog, pass.fogStart, fog ? 1.0f / (pass.fogEnd - pass.fogStart) : 0.0f);
        glUniform3f(p.fogColor, pass.background.r, pass.background.g, pass.background.b);
    }

    void Draw(const DrawCommand& c) {
        switch (c.blend) {
            case Blend::Opaque:
                glDisable(GL_BLEND);
                break;
            case Blend::Alpha:
                glEnable(GL_BLEND);
                // Separate alpha keeps the framebuffer opaque, so captures match the window.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case Blend::Additive:
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                break;
        }
        glDepthMask(c.depthWrite ? GL_TRUE : GL_FALSE);
        const GLboolean color = c.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(color, color, color, color);
        if (c.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        if (c.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        const Texture* tex = c.font ? &c.font->atlas() : c.texture ? c.texture : Texture::White().get();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, EnsureTexture(*tex));

        const GpuMesh* mesh = c.mesh ? &EnsureMesh(*c.mesh) : nullptr;
        Program* p = UseProgram(c, mesh && mesh->flatFaces);
        if (!p) return;
        if (mesh) {
            const GpuMesh& m = *mesh;
            glUniform2f(p->meshHeight, m.minY, m.inverseHeight);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
            const size_t base = size_t(c.first) * sizeof(InstanceData);
            const GLsizei stride = sizeof(InstanceData);
            for (GLuint a = 0; a < 11; ++a) {
                // model (4), normal (3), colour, oil colour, params, uv transform: one vec4 each.
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + a * sizeof(Vec4)));
            }
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(c.count));
        } else {
            if (p->outline >= 0) glUniform1f(p->outline, c.outline);
            glBindVertexArray(dynamicVao_);
            glDrawArrays(GL_TRIANGLES, GLint(c.first), GLsizei(c.count));
        }
    }

    // [SECTION] render targets (multisampled and resolved framebuffers)

    /// Draws the resolved frame into the window's framebuffer (bound), pixel for pixel.
    void CopyToWindow() {
        glViewport(0, 0, width_, height_);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(copyProgram_.id);
        usedProgram_ = copyProgram_.id;
        glUniform1i(copyProgram_.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, resolveColor_);
        glBindVertexArray(copyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }

    void EnsureTargets(int width, int height) {
        if (width == width_ && height == height_ && resolveFbo_) return;
        DestroyTargets();
        width_ = width;
        height_ = height;
        glGenFramebuffers(1, &resolveFbo_);
        // A texture, so that a window's copy can fetch from it.
        glGenTextures(1, &resolveColor_);
        glBindTexture(GL_TEXTURE_2D, resolveColor_);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
        if (samples_ > 0) {
            glGenFramebuffers(1, &drawFbo_);
            glGenRenderbuffers(1, &drawColor_);
            glBindRenderbuffer(GL_RENDERBUFFER, drawColor_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawColor_);
        } else {
            drawFbo_ = resolveFbo_;
        }
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        if (samples_ > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("the frame buffer of " + std::to_string(width) + " x " + std::to_string(height) +
                       " is incomplete");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void DestroyTargets() {
        if (drawFbo_ && drawFbo_ != resolveFbo_) glDeleteFramebuffers(1, &drawFbo_);
        if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
        for (GLuint* rb : {&drawColor_, &depth_})
            if (*rb) glDeleteRenderbuffers(1, rb), *rb = 0;
        if (resolveColor_) glDeleteTextures(1, &resolveColor_), resolveColor_ = 0;
        drawFbo_ = resolveFbo_ = 0;
        width_ = height_ = 0;
        drawn_ = false;
    }

    GlTarget target_;
    uint32_t epoch_;
    Program programs_[kPrograms];
    bool programFailed_[kPrograms] = {};
    const ViewPass* pass_ = nullptr;
    uint64_t passCount_ = 0;
    GLuint usedProgram_ = 0;
    GLuint instanceBuffer_ = 0, vertexBuffer_ = 0, dynamicVao_ = 0;
    GLuint drawFbo_ = 0, resolveFbo_ = 0, drawColor_ = 0, resolveColor_ = 0, depth_ = 0;
    Program copyProgram_;  ///< a window's only
    GLuint copyVao_ = 0;
    int samples_ = 0;
    int width_ = 0, height_ = 0;
    bool drawn_ = false;
    bool errorLogged_ = false;
    static constexpr int kErrorCheckFrames = 60;
    int framesChecked_ = 0;
    std::vector<GpuMesh> meshes_;
    std::vector<GLuint> textures_;
    std::vector<uint8_t> mipScratch_[2];
    struct TextureTarget {
        uint32_t textureId = 0;
        GLuint fbo = 0, depth = 0;
        int width = 0, height = 0;
    };
    std::vector<TextureTarget> textureTargets_;
    bool boundToTexture_ = false;
    std::vector<uint32_t> freeMeshIds_, freeTextureIds_, retiredMeshes_, retiredTextures_;
};

}  // namespace

std::unique_ptr<Backend> MakeGlesBackend(GlTarget target) { return std::make_unique<GlesBackend>(target); }

}  // namespace engine::render
