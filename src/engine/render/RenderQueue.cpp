/*
 * Holds one frame's draw requests in lists that live as long as the program. Submitting appends a
 * copy, the renderer reads the lists through const references, and Clear empties them for the next
 * frame. AddRoom separately keeps running totals that grow the screen and billboard lists ahead of
 * need.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>

namespace engine::RenderQueue {
namespace {
std::vector<ScreenItem>& Screen() {
    static std::vector<ScreenItem> items;
    return items;
}
std::vector<Billboard>& Boards() {
    static std::vector<Billboard> boards;
    return boards;
}
std::vector<OverlayBatch>& Overlay() {
    static std::vector<OverlayBatch> batches;
    return batches;
}
}  // namespace

std::vector<OverlayVertex>& OverlayVertices() {
    static std::vector<OverlayVertex> vertices;
    return vertices;
}
void Submit(const OverlayBatch& batch) { Overlay().push_back(batch); }
const std::vector<OverlayBatch>& OverlayBatches() { return Overlay(); }

void Submit(const ScreenQuad& quad) {
    ScreenItem& item = Screen().emplace_back();
    item.kind = ScreenItem::Kind::Quad;
    item.quad = quad;
}

void Submit(const ScreenText& text) {
    ScreenItem& item = Screen().emplace_back();
    item.kind = ScreenItem::Kind::Text;
    item.text = text;
}

void Submit(const Billboard& billboard) { Boards().push_back(billboard); }

const std::vector<ScreenItem>& ScreenItems() { return Screen(); }
const std::vector<Billboard>& Billboards() { return Boards(); }

namespace {
size_t screenRoom = 0, boardRoom = 0;
}  // namespace

void AddRoom(long screenItems, long billboards) {
    // Signed sums let a negative amount give room back; the floor at 0 stops the unsigned total
    // from wrapping, so 3 with -5 added becomes 0.
    screenRoom = size_t(std::max(0L, long(screenRoom) + screenItems));
    boardRoom = size_t(std::max(0L, long(boardRoom) + billboards));
    // Doubling, so that a level's load does not copy the lists once per component.
    if (Screen().capacity() < screenRoom) Screen().reserve(2 * screenRoom);
    if (Boards().capacity() < boardRoom) Boards().reserve(2 * boardRoom);
}

size_t ScreenRoom() { return screenRoom; }
size_t BillboardRoom() { return boardRoom; }

void Clear() {
    // Clearing a vector keeps its capacity, so room reserved by AddRoom carries over to later
    // frames.
    Screen().clear();
    Boards().clear();
    Overlay().clear();
    OverlayVertices().clear();
}

}  // namespace engine::RenderQueue
