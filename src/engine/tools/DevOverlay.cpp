/*
 * Feeds one frame of input to Dear ImGui and turns its draw lists into plain triangles for the
 * render queue. The constructor creates the context and copies the font atlas into an engine
 * texture; after that BeginFrame and EndFrame must be called in pairs, with the ImGui calls
 * between them. ImGui measures y downward and the engine upward, so pointer, clip rectangles,
 * vertices and texture rows are all flipped on the way through.
 */
#include "engine/tools/DevOverlay.h"

#include <imgui.h>

#include <chrono>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"

namespace engine::tools {

struct DevOverlay::Impl {
    ImGuiContext* context = nullptr;
    std::unique_ptr<Texture> atlas;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    // EndFrame's latest answer, so a caller asking between BeginFrame and EndFrame gets the
    // previous frame's.
    bool wantsPointer = false;
};

DevOverlay::DevOverlay() : impl_(std::make_unique<Impl>()) {
    impl_->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    // No ini file: a tuning session leaves nothing behind but the level file's own changes.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "runner-input";
    io.BackendRendererName = "runner-gles3";
    // The keys ImGui edits text with, read from our input module's key indices.
    io.KeyMap[ImGuiKey_Tab] = int(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = int(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = int(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = int(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = int(Key::Down);
    io.KeyMap[ImGuiKey_Home] = int(Key::Home);
    io.KeyMap[ImGuiKey_End] = int(Key::End);
    io.KeyMap[ImGuiKey_Delete] = int(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = int(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = int(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = int(Key::Return);
    io.KeyMap[ImGuiKey_Escape] = int(Key::Escape);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 4.0f;
    ImGui::GetStyle().Alpha = 0.96f;

    // ImGui's atlas rows run top first, ours bottom first: flipped here, v flipped per vertex.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    impl_->atlas = std::make_unique<Texture>(width, height, "overlay font");
    impl_->atlas->wrap = TextureWrap::Clamp;
    impl_->atlas->filter = TextureFilter::Point;
    // Row 0 goes to row height - 1: with 64 rows, the top one lands in row 63.
    for (int y = 0; y < height; ++y)
        std::copy(pixels + size_t(y) * size_t(width) * 4, pixels + size_t(y + 1) * size_t(width) * 4,
                  impl_->atlas->data() + size_t(height - 1 - y) * size_t(width) * 4);
    impl_->atlas->Apply();
    // The pointer comes back through GetTexID in EndFrame, so the atlas must live as long as the
    // context draws.
    io.Fonts->SetTexID(static_cast<ImTextureID>(impl_->atlas.get()));
}

DevOverlay::~DevOverlay() {
    // Capture is released here, as no later EndFrame would do it and the game would stay cut off
    // from its input.
    Input::SetOverlayCapture(false, false);
    ImGui::DestroyContext(impl_->context);
}

void DevOverlay::BeginFrame() {
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    const auto now = std::chrono::steady_clock::now();
    // ImGui needs a step above zero. A two-second stall counts as 0.25 s, and two calls on the
    // same clock tick count as 1/60 s.
    const float dt = std::chrono::duration<float>(now - impl_->last).count();
    impl_->last = now;
    // Wall time: the overlay keeps working while the game is paused.
    io.DeltaTime = dt > 0.0f ? std::min(dt, 0.25f) : 1.0f / 60.0f;
    const float h = float(Screen::Height());
    io.DisplaySize = ImVec2(float(Screen::Width()), h);
    const Vec2 mouse = Input::MousePosition();
    // On a screen 600 high, an input y of 500 becomes 100.
    io.MousePos = ImVec2(mouse.x, h - mouse.y);
    io.MouseDown[0] = Input::GetMouseButton();
    io.MouseWheel += Input::ScrollDelta();
    // Indexed by our own key numbers, which KeyMap translates; Key::Count must fit in KeysDown.
    for (int k = 0; k < int(Key::Count); ++k) io.KeysDown[k] = Input::GetKeyRaw(Key(k));
    io.KeyCtrl = Input::GetKeyRaw(Key::Control);
    io.KeyShift = Input::GetKeyRaw(Key::Shift);
    if (!Input::TypedText().empty()) io.AddInputCharactersUTF8(Input::TypedText().c_str());
    ImGui::NewFrame();
}

void DevOverlay::EndFrame() {
    ImGui::SetCurrentContext(impl_->context);
    ImGui::Render();
    const ImGuiIO& io = ImGui::GetIO();
    impl_->wantsPointer = io.WantCaptureMouse;
    Input::SetOverlayCapture(io.WantCaptureMouse, io.WantCaptureKeyboard);
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) return;
    const float h = io.DisplaySize.y;
    auto& vertices = RenderQueue::OverlayVertices();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            OverlayBatch batch;
            batch.texture = static_cast<const Texture*>(cmd.GetTexID());
            // The flip swaps the edges: with h = 600, a clip from 100 to 300 becomes 300 to 500.
            batch.clip.min = Vec2(cmd.ClipRect.x, h - cmd.ClipRect.w);
            batch.clip.max = Vec2(cmd.ClipRect.z, h - cmd.ClipRect.y);
            batch.firstVertex = uint32_t(vertices.size());
            // Indices are expanded, as the batch has no index buffer: a quad's 4 vertices and 6
            // indices give 6 vertices here.
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])];
                // Red is in the lowest byte: 0xFF0000FF becomes (1, 0, 0, 1).
                const ImU32 c = v.col;
                vertices.push_back(
                    {Vec2(v.pos.x, h - v.pos.y), Vec2(v.uv.x, 1.0f - v.uv.y),
                     Color(float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF), float((c >> 24) & 0xFF)) /
                         255.0f});
            }
            batch.vertexCount = cmd.ElemCount;
            RenderQueue::Submit(batch);
        }
    }
}

bool DevOverlay::WantsPointer() const { return impl_->wantsPointer; }

}  // namespace engine::tools
