#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#if !defined(__EMSCRIPTEN__)
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

#include "engine/core/Assert.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
// Exactly std::lround for 0..255 (the fraction of a float that small is exact), without the
// library call: generated textures round every channel of every pixel.
uint8_t ToByte(float v) {
    const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    const int whole = int(x);
    return uint8_t(whole + (x - float(whole) >= 0.5f ? 1 : 0));
}

void WriteColor(uint8_t* to, Color color) {
    for (int c = 0; c < 4; ++c) to[c] = ToByte(color[c]);
}

int Wrap(int v, int size, TextureWrap wrap) {
    if (wrap == TextureWrap::Clamp) return std::clamp(v, 0, size - 1);
    const int m = v % size;
    return m < 0 ? m + size : m;
}

// A fixed shade per board or tile, the same on every machine.
float Hash01(int n) {
    auto h = uint32_t(n) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return float(h & 0xffffu) / 65535.0f;
}

enum class Pattern { Stripes, Chevrons, Checker, Disc, Diamond, Plain, Planks, Tiles, Edges, Star };

std::optional<Pattern> PatternNamed(std::string_view kind) {
    static constexpr std::pair<std::string_view, Pattern> kNames[] = {
        {"stripes", Pattern::Stripes}, {"chevrons", Pattern::Chevrons}, {"checker", Pattern::Checker},
        {"disc", Pattern::Disc},       {"diamond", Pattern::Diamond},   {"plain", Pattern::Plain},
        {"planks", Pattern::Planks},   {"tiles", Pattern::Tiles},       {"edges", Pattern::Edges},
        {"star", Pattern::Star}};
    for (const auto& [name, pattern] : kNames)
        if (name == kind) return pattern;
    return std::nullopt;
}

/// 0 for colour a, 1 for colour b at texture coordinate (u, v).
template <Pattern kPattern>
float Weight(float u, float v, int count, float fill) {
    if constexpr (kPattern == Pattern::Stripes) {
        const float x = u * float(count);
        return std::abs(x - std::round(x)) < fill * 0.5f ? 1.0f : 0.0f;
    } else if constexpr (kPattern == Pattern::Plain) {
        return 0.0f;
    } else if constexpr (kPattern == Pattern::Disc) {
        return std::hypot(u - 0.5f, v - 0.5f) < fill * 0.5f ? 1.0f : 0.0f;
    } else if constexpr (kPattern == Pattern::Diamond) {
        return std::abs(u - 0.5f) + std::abs(v - 0.5f) < fill * 0.5f ? 1.0f : 0.0f;
    } else if constexpr (kPattern == Pattern::Chevrons) {
        const float x = (v + std::abs(u - 0.5f)) * float(count);
        return x - std::floor(x) < fill ? 1.0f : 0.0f;
    } else if constexpr (kPattern == Pattern::Planks) {
        // Boards run along u, `count` of them across v; each board's butt joints sit at its own
        // offset so no two neighbours line up, and each board takes its own shade of a.
        const float y = v * float(count);
        const int row = int(std::floor(y));
        const float x = u * 2.0f + Hash01(row) * 2.0f;
        const float gap = fill * 0.5f;
        if (y - std::floor(y) < gap || x - std::floor(x) < gap * 0.5f) return 1.0f;
        const int board = row * 7 + int(std::floor(x));
        return Hash01(board + 101) * 0.28f;
    } else if constexpr (kPattern == Pattern::Tiles) {
        const float x = u * float(count), y = v * float(count);
        const float gap = fill * 0.5f;
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        if (fx < gap * 0.5f || fx > 1.0f - gap * 0.5f || fy < gap * 0.5f || fy > 1.0f - gap * 0.5f) return 1.0f;
        return Hash01(int(std::floor(x)) * 31 + int(std::floor(y)) * 17) * 0.18f;
    } else if constexpr (kPattern == Pattern::Star) {
        // Five points, one straight up, with straight edges: the angle from straight up is folded
        // into the half-sector between a tip and its notch, and the point tested against the
        // edge that joins them.
        const float x = u - 0.5f, y = v - 0.5f;
        constexpr float kSector = 2.0f * kPi / 5.0f;
        float a = std::atan2(x, y);
        a -= kSector * std::floor(a / kSector);
        if (a > kSector * 0.5f) a = kSector - a;
        const float rho = std::hypot(x, y);
        const float px = rho * std::cos(a), py = rho * std::sin(a);
        const float tip = fill * 0.5f, notch = tip * 0.45f;
        const float nx = notch * std::cos(kSector * 0.5f), ny = notch * std::sin(kSector * 0.5f);
        return (nx - tip) * py - ny * (px - tip) >= 0.0f ? 1.0f : 0.0f;
    } else if constexpr (kPattern == Pattern::Edges) {
        // 0 in the middle, rising smoothly to 1 at the border over the outer `fill` of each half.
        const float d = std::max(std::abs(u - 0.5f), std::abs(v - 0.5f)) * 2.0f;
        const float t = fill > 0.0f ? std::clamp((d - (1.0f - fill)) / fill, 0.0f, 1.0f) : 0.0f;
        return t * t;
    } else {
        const int cx = int(std::floor(u * float(count))), cy = int(std::floor(v * float(count)));
        return (cx + cy) % 2 == 0 ? 0.0f : 1.0f;
    }
}

struct PatternKey {
    Pattern pattern;
    int width, height, count;
    float fill;
    Color a, b;

    // By bits, so that any float (a NaN too) orders strictly.
    auto Tied() const {
        const auto bits = [](float f) {
            uint32_t u = 0;
            std::memcpy(&u, &f, sizeof u);
            return u;
        };
        return std::make_tuple(pattern, width, height, count, bits(fill), bits(a.r), bits(a.g), bits(a.b), bits(a.a),
                               bits(b.r), bits(b.g), bits(b.b), bits(b.a));
    }
    bool operator<(const PatternKey& o) const { return Tied() < o.Tied(); }
};

template <Pattern kPattern>
void Generate(const PatternKey& k, uint8_t* out) {
    // 4 x 4 samples a pixel: pattern edges come out smooth instead of stair-stepped.
    constexpr int kSamples = 4;
    for (int y = 0; y < k.height; ++y) {
        for (int x = 0; x < k.width; ++x) {
            float weight = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float u = (float(x) + (float(sx) + 0.5f) / kSamples) / float(k.width);
                    const float v = (float(y) + (float(sy) + 0.5f) / kSamples) / float(k.height);
                    weight += Weight<kPattern>(u, v, k.count, k.fill);
                }
            WriteColor(out + (size_t(y) * size_t(k.width) + size_t(x)) * 4,
                       glm::mix(k.a, k.b, weight / float(kSamples * kSamples)));
        }
    }
}

void Generate(const PatternKey& k, uint8_t* out) {
    if (k.pattern == Pattern::Plain) {
        // Every sample is colour a: one pixel's bytes, copied (a camera's canvas can be large).
        uint8_t pixel[4];
        WriteColor(pixel, glm::mix(k.a, k.b, 0.0f / 16.0f));
        for (size_t i = 0; i < size_t(k.width) * size_t(k.height); ++i) std::copy_n(pixel, 4, out + i * 4);
        return;
    }
    switch (k.pattern) {
        case Pattern::Stripes:
            return Generate<Pattern::Stripes>(k, out);
        case Pattern::Chevrons:
            return Generate<Pattern::Chevrons>(k, out);
        case Pattern::Checker:
            return Generate<Pattern::Checker>(k, out);
        case Pattern::Disc:
            return Generate<Pattern::Disc>(k, out);
        case Pattern::Diamond:
            return Generate<Pattern::Diamond>(k, out);
        case Pattern::Plain:
            return Generate<Pattern::Plain>(k, out);
        case Pattern::Planks:
            return Generate<Pattern::Planks>(k, out);
        case Pattern::Tiles:
            return Generate<Pattern::Tiles>(k, out);
        case Pattern::Edges:
            return Generate<Pattern::Edges>(k, out);
        case Pattern::Star:
            return Generate<Pattern::Star>(k, out);
    }
}
}  // namespace

/// A pattern's pixels, made on first read (or ahead, see MakeAhead) and shared by every texture
/// of the same key.
struct Texture::Generated {
    PatternKey key;

    /// Every live pattern by its key. Weak: the cache keeps nothing alive; a reload finds what
    /// the running level still holds.
    static std::map<PatternKey, std::weak_ptr<const Generated>>& Cache() {
        static std::map<PatternKey, std::weak_ptr<const Generated>> cache;
        return cache;
    }

    const uint8_t* Pixels() const {
        if (state_.load(std::memory_order_acquire) != kMade && !TryMake()) {
#if !defined(__EMSCRIPTEN__)
            // The thread that makes patterns ahead is at this one: it is done sooner than a second
            // making would be.
            state_.wait(kMaking, std::memory_order_acquire);
#endif
        }
        return pixels_.data();
    }

    /// Makes the pixels unless someone else has begun; false when someone has.
    bool TryMake() const {
        uint8_t idle = kIdle;
        if (!state_.compare_exchange_strong(idle, kMaking, std::memory_order_acquire)) return false;
        pixels_.resize(size_t(key.width) * size_t(key.height) * 4);
        Generate(key, pixels_.data());
        state_.store(kMade, std::memory_order_release);
#if !defined(__EMSCRIPTEN__)
        state_.notify_all();
#endif
        return true;
    }

    /// Where frames are drawn, starts making the pixels on a thread of its own (see Maker);
    /// elsewhere nothing ever reads most of them.
    static void MakeAhead(const std::shared_ptr<const Generated>& pattern) {
#if !defined(__EMSCRIPTEN__)
        if (!render::IsDrawing()) return;
        static Maker maker;
        maker.Add(pattern);
#else
        // The page has one thread: its patterns are made when first read.
        (void)pattern;
#endif
    }

private:
#if !defined(__EMSCRIPTEN__)
    /// Makes patterns in the order they were created, while the level goes on loading and the
    /// first frame is prepared: the upload that first reads one finds it made (or makes it
    /// itself when the thread has not reached it yet).
    class Maker {
    public:
        ~Maker() {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            wake_.notify_one();
            if (thread_.joinable()) thread_.join();
        }

        void Add(const std::shared_ptr<const Generated>& pattern) {
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(pattern);
                if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            }
            wake_.notify_one();
        }

    private:
        void Run() {
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                // Held while it is made: a level unloaded meanwhile cannot free it under the thread.
                const std::shared_ptr<const Generated> pattern = queue_.front().lock();
                queue_.pop_front();
                if (!pattern) continue;
                lock.unlock();
                pattern->TryMake();
                lock.lock();
            }
        }

        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::weak_ptr<const Generated>> queue_;
        bool stopping_ = false;
        std::thread thread_;
    };
#endif

    static constexpr uint8_t kIdle = 0, kMaking = 1, kMade = 2;
    mutable std::atomic<uint8_t> state_{kIdle};
    mutable std::vector<uint8_t> pixels_;
};

Texture::Texture(int width, int height, std::string name)
    : name_(std::move(name)), width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 4, 0) {
    ENGINE_ASSERT(width >= 1 && height >= 1, "a texture needs at least one pixel");
}

Texture::Texture(int width, int height, std::string name, std::shared_ptr<const Generated> generated)
    : name_(std::move(name)), width_(width), height_(height), generated_(std::move(generated)) {}

Texture::Texture(const Texture& other)
    : wrap(other.wrap),
      filter(other.filter),
      name_(other.name_),
      width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_),
      generated_(other.generated_) {}

Texture::~Texture() { render::RetireGpuSlot(render::GpuKind::Texture, gpu); }

const uint8_t* Texture::data() const { return generated_ ? generated_->Pixels() : pixels_.data(); }

uint8_t* Texture::data() {
    if (generated_) {
        const uint8_t* shared = generated_->Pixels();
        pixels_.assign(shared, shared + size_t(width_) * size_t(height_) * 4);
        generated_.reset();
    }
    return pixels_.data();
}

Color Texture::GetPixel(int x, int y) const {
    const size_t i = (size_t(Wrap(y, height_, wrap)) * size_t(width_) + size_t(Wrap(x, width_, wrap))) * 4;
    const uint8_t* p = data() + i;
    return Color(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture::SetPixel(int x, int y, Color color) {
    const size_t i = (size_t(Wrap(y, height_, wrap)) * size_t(width_) + size_t(Wrap(x, width_, wrap))) * 4;
    WriteColor(data() + i, color);
}

Color Texture::GetPixelBilinear(float u, float v) const {
    const float fx = u * float(width_) - 0.5f;
    const float fy = v * float(height_) - 0.5f;
    const float x0 = std::floor(fx), y0 = std::floor(fy);
    const float tx = fx - x0, ty = fy - y0;
    const int ix = int(x0), iy = int(y0);
    const Color bottom = glm::mix(GetPixel(ix, iy), GetPixel(ix + 1, iy), tx);
    const Color top = glm::mix(GetPixel(ix, iy + 1), GetPixel(ix + 1, iy + 1), tx);
    return glm::mix(bottom, top, ty);
}

Color Texture::Sample(float u, float v) const {
    if (filter == TextureFilter::Linear) return GetPixelBilinear(u, v);
    return GetPixel(int(std::floor(u * float(width_))), int(std::floor(v * float(height_))));
}

bool Texture::ReadPixels(int x, int y, int width, int height, int destX, int destY) {
    const uint8_t* src = nullptr;
    int srcW = 0, srcH = 0;
    std::vector<uint8_t> screen;
    if (const std::shared_ptr<RenderTexture>& target = RenderTexture::Active()) {
        src = target->data();
        srcW = target->width();
        srcH = target->height();
    } else {
        if (!render::ReadPixels(screen, srcW, srcH)) return false;
        src = screen.data();
    }
    for (int row = 0; row < height; ++row) {
        const int sy = y + row, dy = destY + row;
        if (sy < 0 || sy >= srcH || dy < 0 || dy >= height_) continue;
        for (int col = 0; col < width; ++col) {
            const int sx = x + col, dx = destX + col;
            if (sx < 0 || sx >= srcW || dx < 0 || dx >= width_) continue;
            const size_t from = (size_t(sy) * size_t(srcW) + size_t(sx)) * 4;
            const size_t to = (size_t(dy) * size_t(width_) + size_t(dx)) * 4;
            std::copy_n(src + from, 4, data() + to);
        }
    }
    return true;
}

void Texture::MakePatternsAhead() {
    for (const auto& [key, pattern] : Generated::Cache())
        if (const std::shared_ptr<const Generated> live = pattern.lock()) Generated::MakeAhead(live);
}

std::shared_ptr<Texture> Texture::Procedural(std::string_view kind, int width, int height, Color a, Color b, int count,
                                             float fill, std::string name) {
    const std::optional<Pattern> pattern = PatternNamed(kind);
    if (!pattern) return nullptr;
    std::map<PatternKey, std::weak_ptr<const Generated>>& cache = Generated::Cache();
    const PatternKey key{*pattern, width, height, count, fill, a, b};
    std::shared_ptr<const Generated> shared = cache[key].lock();
    if (!shared) {
        std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
        auto made = std::make_shared<Generated>();
        made->key = key;
        shared = made;
        cache[key] = shared;
        Generated::MakeAhead(shared);
    }
    return std::shared_ptr<Texture>(new Texture(width, height, std::move(name), std::move(shared)));
}

namespace {
uint32_t BigEndian32(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}
}  // namespace

bool ReadPngHeader(std::string_view bytes, int& width, int& height, std::string& problem) {
    // PNG only, told by its signature before the decoder sees a byte: the decoder's JPEG reader
    // writes past a table on damaged files (found by fuzzing), and its other formats are
    // nothing a level needs.
    constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.substr(0, kPngSignature.size()) != kPngSignature) {
        problem = "is not a PNG image";
        return false;
    }
    // Each chunk: length, type, `length` bytes of data, CRC. The header chunk comes first.
    constexpr size_t kChunkFrame = 12;
    size_t at = kPngSignature.size();
    if (bytes.size() < at + kChunkFrame + 13 || BigEndian32(bytes, at) != 13 || bytes.substr(at + 4, 4) != "IHDR") {
        problem = "is not a readable PNG image (no header)";
        return false;
    }
    const uint32_t w = BigEndian32(bytes, at + 8), h = BigEndian32(bytes, at + 12);
    if (w < 1 || h < 1 || w > uint32_t(kLargestTextureSide) || h > uint32_t(kLargestTextureSide)) {
        problem = "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; images may have at most " +
                  std::to_string(kLargestTextureSide) + " a side";
        return false;
    }
    while (at + 8 <= bytes.size()) {
        const uint64_t length = BigEndian32(bytes, at);
        if (at + kChunkFrame + length > bytes.size()) {
            problem = "is not a readable PNG image (a chunk runs past the end of the file)";
            return false;
        }
        if (bytes.substr(at + 4, 4) == "IEND") break;
        at += kChunkFrame + length;
    }
    width = int(w);
    height = int(h);
    return true;
}

std::shared_ptr<Texture> DecodeImage(std::string_view bytes, std::string name, std::string& problem) {
    // Sides and chunks are checked before decoding: a few bytes of header can ask for gigabytes.
    int w = 0, h = 0, n = 0;
    if (!ReadPngHeader(bytes, w, h, problem)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    if (bytes.size() > size_t(INT32_MAX) || !stbi_info_from_memory(data, int(bytes.size()), &w, &h, &n)) {
        problem = "is not a readable PNG image";
        return nullptr;
    }
    stbi_set_flip_vertically_on_load_thread(1);
    unsigned char* pixels = stbi_load_from_memory(data, int(bytes.size()), &w, &h, &n, 4);
    if (!pixels) {
        problem = "is not a readable PNG image";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(w, h, std::move(name));
    std::copy(pixels, pixels + size_t(w) * size_t(h) * 4, texture->data());
    stbi_image_free(pixels);
    return texture;
}

const std::shared_ptr<Texture>& Texture::White() {
    static const std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1, "white");
        t->SetPixel(0, 0, Color(1.0f));
        return t;
    }();
    return white;
}

}  // namespace engine
