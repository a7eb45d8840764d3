#include "engine/ui/UI.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/render/TextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::UI {
namespace {

template <class T>
T* EnabledOn(const SceneObject& o) {
    T* c = o.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// What an element hands down to its children.
struct Node {
    ScreenRect rect;    // layout rect in pixels, before any transform scale
    Vec2 origin{0.0f};  // where the element's transform origin sits in layout space
    float alpha = 1.0f;
    bool blocks = true;
    bool interactable = true;
    Button* button = nullptr;  // the nearest enclosing button that would click
};

enum class Mode { Layout, Draw, Hit };

struct Pass {
    Mode mode = Mode::Layout;
    Vec2 point{0.0f};
    const Button* pressed = nullptr;
    bool hit = false;
    Button* hitButton = nullptr;
};

Ref<Button>& Pressed() {
    static Ref<Button> pressed;
    return pressed;
}
long long& PressedFinger() {
    static long long finger = 0;
    return finger;
}

// Places one element inside its parent's node and writes its transform. Written as a local
// position relative to the parent element's origin, so scaling an element (a pop, a press)
// scales its children about its pivot as well.
Node Enter(Transform& t, const Node& parent, float scale, bool root) {
    Node n = parent;
    const SceneObject& o = t.gameObject();
    if (root) {
        const Vec2 screen{float(Screen::Width()), float(Screen::Height())};
        n.rect = {Vec2(0.0f), screen};
        n.origin = screen * 0.5f;
        t.SetPosition(Vec3(n.origin, 0.0f));
    } else if (const RectTransform* rt = EnabledOn<RectTransform>(o)) {
        n.rect = rt->LayoutIn(parent.rect, scale);
        const Vec2 pivot = n.rect.min + (n.rect.max - n.rect.min) * rt->pivot;
        t.SetLocalPosition(Vec3(pivot - parent.origin, 0.0f));
        n.origin = pivot;
    } else {
        n.origin = parent.origin + Vec2(t.localPosition());
    }
    if (const CanvasGroup* g = EnabledOn<CanvasGroup>(o)) {
        n.alpha *= g->alpha;
        n.blocks = n.blocks && g->blocksRaycasts;
        n.interactable = n.interactable && g->interactable;
    }
    if (Button* b = EnabledOn<Button>(o)) n.button = b->interactable && n.interactable ? b : nullptr;
    return n;
}

ScreenRect DrawnRect(const Transform& t, const Node& n, const RectTransform* rt) {
    if (!rt) return n.rect;
    const Vec3 s = t.lossyScale();
    const Vec2 size = (n.rect.max - n.rect.min) * Vec2(s.x, s.y);
    const Vec2 a = Vec2(t.position()) - size * rt->pivot;
    const Vec2 b = a + size;
    return {glm::min(a, b), glm::max(a, b)};
}

bool Contains(const ScreenRect& r, Vec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

void Act(const Transform& t, const Node& n, float scale, bool root, Pass& pass) {
    const SceneObject& o = t.gameObject();
    const RectTransform* rt = root ? nullptr : EnabledOn<RectTransform>(o);
    Image* image = EnabledOn<Image>(o);
    TextLabel* label = EnabledOn<TextLabel>(o);
    Button* button = EnabledOn<Button>(o);
    if (label) label->drawnByCanvas = true;
    if (pass.mode == Mode::Layout || (!image && !label && !button)) return;
    const ScreenRect rect = DrawnRect(t, n, rt);
    if (pass.mode == Mode::Hit) {
        // Later elements draw on top, so the last target containing the point wins.
        if (n.blocks && ((image && image->raycastTarget) || button) && Contains(rect, pass.point)) {
            pass.hit = true;
            pass.hitButton = n.button;
        }
        return;
    }
    if (n.alpha <= 0.0f) return;
    if (image && image->fillAmount > 0.0f) {
        ScreenQuad quad;
        quad.rect = rect;
        quad.color = image->color;
        if (button && button == pass.pressed) quad.color *= button->pressedColor;
        quad.color.a *= n.alpha;
        quad.texture = image->texture.get();
        quad.fillAmount = Clamp01(image->fillAmount);
        if (quad.color.a > 0.0f) RenderQueue::Submit(quad);
    }
    if (label && !label->text.empty()) {
        ScreenText text;
        text.text = &label->text;
        text.rect = rect;
        text.fontSize = label->fontSize * scale * std::abs(rt ? t.lossyScale().y : 1.0f);
        text.color = label->color;
        text.color.a *= n.alpha;
        text.align = label->alignment;
        text.outline = label->outline;
        if (const Font* font = Font::Default().get()) text.glyphs = &label->Glyphs(*font, text.fontSize);
        if (text.color.a > 0.0f) RenderQueue::Submit(text);
    }
}

bool Visible(const Transform& t) { return t.gameObject().activeSelf() && !t.gameObject().IsDestroyed(); }

void Visit(Transform& t, const Node& parent, float scale, bool root, Pass& pass) {
    const Node n = Enter(t, parent, scale, root);
    Act(t, n, scale, root, pass);
    for (int i = 0; i < t.childCount(); ++i) {
        Transform& child = t.GetChild(i);
        if (Visible(child)) Visit(child, n, scale, false, pass);
    }
}

// Root canvases of this frame, lowest sortingOrder first; the buffer is reused.
const std::vector<Canvas*>& RootCanvases() {
    static std::vector<Canvas*> order;
    order.clear();
    const auto before = [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                  : a->EnableSerial() < b->EnableSerial();
    };
    for (Canvas* c : Scene::All<Canvas>(ComponentFilter::ActiveAndEnabled)) {
        if (Canvas::Of(c->gameObject()) != c) continue;
        order.push_back(c);
        for (size_t i = order.size() - 1; i > 0 && before(order[i], order[i - 1]); --i)
            std::swap(order[i - 1], order[i]);
    }
    return order;
}

void Run(Pass& pass) {
    for (Canvas* c : RootCanvases()) Visit(c->transform(), Node{}, c->ScaleFactor(), true, pass);
}

// The chain from the element's canvas down to the element, placed as a full layout would.
bool PlaceChain(SceneObject& element, Node& out, float& scale) {
    const Canvas* canvas = Canvas::Of(element);
    if (!canvas) return false;
    std::array<Transform*, 64> chain;
    size_t count = 0;
    for (Transform* t = &element.transform(); t && count < chain.size(); t = t->parent()) {
        chain[count++] = t;
        if (&t->gameObject() == &canvas->gameObject()) break;
    }
    if (&chain[count - 1]->gameObject() != &canvas->gameObject()) return false;
    scale = canvas->ScaleFactor();
    Node n;
    for (size_t i = count; i-- > 0;) n = Enter(*chain[i], n, scale, i == count - 1);
    out = n;
    return true;
}

bool UnderAnyCanvas(const SceneObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return true;
    return false;
}

}  // namespace

void UpdateLayout() {
    Pass pass;
    Run(pass);
}

void BeginFrame() {
    UpdateLayout();
    Ref<Button>& pressed = Pressed();
    if (Input::TouchCount() == 0) {
        pressed.Reset();
        return;
    }
    const Touch& touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Began) {
        pressed = ButtonAt(touch.position);
        PressedFinger() = touch.fingerId;
        if (Button* b = pressed.Get(); b && b->interactable) b->onPress.Raise(b->gameObject());
    } else if (touch.fingerId != PressedFinger()) {
        pressed.Reset();
    } else if (touch.phase == TouchPhase::Ended) {
        Button* b = pressed.Get();
        pressed.Reset();
        if (b && ButtonAt(touch.position) == b) b->Click();
    }
}

void Draw() {
    for (TextLabel* label : Scene::All<TextLabel>()) label->drawnByCanvas = UnderAnyCanvas(label->gameObject());
    Pass pass;
    pass.mode = Mode::Draw;
    pass.pressed = Pressed().Get();
    Run(pass);
}

bool IsPointOverUIObject(Vec2 screen) {
    Pass pass;
    pass.mode = Mode::Hit;
    pass.point = screen;
    Run(pass);
    return pass.hit;
}

bool IsPointerOverUIObject() { return IsPointOverUIObject(Input::PointerPosition()); }

Button* ButtonAt(Vec2 screen) {
    Pass pass;
    pass.mode = Mode::Hit;
    pass.point = screen;
    Run(pass);
    return pass.hit ? pass.hitButton : nullptr;
}

namespace {
Button* Search(const Transform& t, std::string_view name) {
    const SceneObject& o = t.gameObject();
    if (o.name() == name)
        if (Button* b = EnabledOn<Button>(o)) return b;
    for (int i = 0; i < t.childCount(); ++i) {
        const Transform& child = t.GetChild(i);
        if (!Visible(child)) continue;
        if (Button* b = Search(child, name)) return b;
    }
    return nullptr;
}
}  // namespace

Button* FindButton(std::string_view name) {
    for (Canvas* c : RootCanvases())
        if (Button* b = Search(c->transform(), name)) return b;
    return nullptr;
}

Button* PressedButton() { return Pressed().Get(); }

ScreenRect ScreenRectOf(SceneObject& element) {
    Node n;
    float scale = 1.0f;
    if (!PlaceChain(element, n, scale)) return {};
    const bool root = Canvas::Of(element) == element.GetComponent<Canvas>();
    return DrawnRect(element.transform(), n, root ? nullptr : EnabledOn<RectTransform>(element));
}

void Place(SceneObject& element) {
    Node n;
    float scale = 1.0f;
    PlaceChain(element, n, scale);
}

void RegisterScriptEvents() {
    using Json = nlohmann::ordered_json;
    InputScript::RegisterHandler(
        "click", {[](const Json& e) -> std::string {
                      const Json& v = e["click"];
                      const bool name = v.is_string() && !v.get<std::string>().empty();
                      // Like a drag's points: a number past float range would tap at infinity.
                      const auto finite = [](const Json& n) {
                          return n.is_number() && std::abs(n.get<double>()) <= double(FLT_MAX);
                      };
                      const bool point = v.is_array() && v.size() == 2 && finite(v[0]) && finite(v[1]);
                      return name || point ? "" : "a button's object name or a screen point [x, y] in pixels";
                  },
                  [](const Json& e) {
                      const Json& v = e["click"];
                      if (v.is_array()) {
                          Input::TapPointer({v[0].get<float>(), v[1].get<float>()});
                          return;
                      }
                      const std::string name = v.get<std::string>();
                      if (Button* b = FindButton(name))
                          Input::TapPointer(b->ScreenCenter());
                      else
                          Log::Error("input script: no active button named \"" + name + "\" to click");
                  }});
}

}  // namespace engine::UI
