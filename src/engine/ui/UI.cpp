#include "engine/ui/UI.h"

#include <algorithm>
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
#include "engine/ui/CanvasScaler.h"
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

template <class T>
T* Enabled(T* c) {
    return c && c->enabled() ? c : nullptr;
}

// An element's rect as last laid out, with what it was laid out from: the next layout of an
// element whose placement and parent rect stay the same takes it as it is.
struct Layout {
    ScreenRect parent;
    float scale = 0.0f;
    Vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f}, anchoredPosition{0.0f}, sizeDelta{0.0f};
    ScreenRect rect;
    Vec2 pivotAt{0.0f};
    bool valid = false;

    bool Holds(const ScreenRect& p, float s, const RectTransform& rt) const {
        return valid && p.min == parent.min && p.max == parent.max && s == scale && rt.anchorMin == anchorMin &&
               rt.anchorMax == anchorMax && rt.pivot == pivot && rt.anchoredPosition == anchoredPosition &&
               rt.sizeDelta == sizeDelta;
    }
    void Lay(const ScreenRect& p, float s, const RectTransform& rt) {
        parent = p;
        scale = s;
        anchorMin = rt.anchorMin;
        anchorMax = rt.anchorMax;
        pivot = rt.pivot;
        anchoredPosition = rt.anchoredPosition;
        sizeDelta = rt.sizeDelta;
        rect = rt.LayoutIn(p, s);
        pivotAt = rect.min + (rect.max - rect.min) * rt.pivot;
        valid = true;
    }
};

// One object of a canvas's tree with its interface components, looked up when the tree last
// changed shape. Whether each is enabled, and whether the object is active, is read as the
// passes reach it, so switching panels on and off costs no look-up.
struct Element {
    Transform* transform = nullptr;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    Button* button = nullptr;
    Image* image = nullptr;
    TextLabel* label = nullptr;
    uint32_t parent = 0;  // index of the parent element (the root's is its own)
    uint32_t end = 0;     // one past the last element of its subtree
    Layout layout;
};

// A canvas with its subtree in tree order, and the first canvas of its own object and of each
// object above it: whether it is a root canvas this frame is read from their enabled flags.
struct Tree {
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
    uint32_t first = 0, end = 0;
    uint32_t chainFirst = 0, chainEnd = 0;

    float ScaleFactor() const { return scaler && scaler->enabled() ? scaler->ScaleFactor() : canvas->scaleFactor; }
};

struct Elements {
    uint64_t version = ~uint64_t(0);
    std::vector<Element> elements;
    std::vector<Node> nodes;  // each element's node in the pass under way
    std::vector<Tree> trees;
    std::vector<Canvas*> chains;
    std::vector<const Tree*> roots;                     // this frame's root canvases, lowest sortingOrder first
    std::vector<std::pair<Transform*, uint32_t>> walk;  // reused by AddTree: (transform, parent)
    // The tree version at which each label's drawnByCanvas was last worked out.
    uint64_t labelsVersion = ~uint64_t(0);
};

Elements& Cache() {
    static Elements cache;
    return cache;
}

void AddTree(Elements& e, Canvas& canvas) {
    Tree tree;
    tree.canvas = &canvas;
    tree.scaler = canvas.gameObject().GetComponent<CanvasScaler>();
    tree.chainFirst = uint32_t(e.chains.size());
    for (const Transform* t = &canvas.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) e.chains.push_back(c);
    tree.chainEnd = uint32_t(e.chains.size());
    tree.first = uint32_t(e.elements.size());
    // Depth first, children in order: each element's subtree follows it in the list.
    e.walk.clear();
    e.walk.emplace_back(&canvas.transform(), tree.first);
    while (!e.walk.empty()) {
        const auto [t, parent] = e.walk.back();
        e.walk.pop_back();
        const SceneObject& o = t->gameObject();
        const uint32_t index = uint32_t(e.elements.size());
        Element& el = e.elements.emplace_back();
        el.transform = t;
        el.rect = o.GetComponent<RectTransform>();
        el.group = o.GetComponent<CanvasGroup>();
        el.button = o.GetComponent<Button>();
        el.image = o.GetComponent<Image>();
        el.label = o.GetComponent<TextLabel>();
        el.parent = index == tree.first ? index : parent;
        el.end = index + 1;
        for (int i = t->childCount(); i-- > 0;) {
            Transform& child = t->GetChild(i);
            if (!child.gameObject().IsDestroyed()) e.walk.emplace_back(&child, index);
        }
    }
    tree.end = uint32_t(e.elements.size());
    // Children come after their parents: from the back, each subtree's end reaches its parent.
    for (uint32_t i = tree.end; --i > tree.first;) {
        Element& parent = e.elements[e.elements[i].parent];
        parent.end = std::max(parent.end, e.elements[i].end);
    }
    e.trees.push_back(tree);
}

// The element lists as the scene stands now, rebuilt only after the tree changed shape.
Elements& Current() {
    Elements& e = Cache();
    if (e.version == Scene::TreeVersion()) return e;
    e.version = Scene::TreeVersion();
    e.elements.clear();
    e.trees.clear();
    e.chains.clear();
    for (Canvas* c : Scene::All<Canvas>()) AddTree(e, *c);
    e.nodes.resize(e.elements.size());
    return e;
}

// Places one element inside its parent's node and writes its transform. Written as a local
// position relative to the parent element's origin, so scaling an element (a pop, a press)
// scales its children about its pivot as well.
Node Enter(Element& e, const Node& parent, float scale, bool root) {
    Node n = parent;
    Transform& t = *e.transform;
    if (root) {
        const Vec2 screen{float(Screen::Width()), float(Screen::Height())};
        n.rect = {Vec2(0.0f), screen};
        n.origin = screen * 0.5f;
        t.SetPosition(Vec3(n.origin, 0.0f));
    } else if (const RectTransform* rt = Enabled(e.rect)) {
        if (!e.layout.Holds(parent.rect, scale, *rt)) e.layout.Lay(parent.rect, scale, *rt);
        n.rect = e.layout.rect;
        t.SetLocalPosition(Vec3(e.layout.pivotAt - parent.origin, 0.0f));
        n.origin = e.layout.pivotAt;
    } else {
        n.origin = parent.origin + Vec2(t.localPosition());
    }
    if (const CanvasGroup* g = Enabled(e.group)) {
        n.alpha *= g->alpha;
        n.blocks = n.blocks && g->blocksRaycasts;
        n.interactable = n.interactable && g->interactable;
    }
    if (Button* b = Enabled(e.button)) n.button = b->interactable && n.interactable ? b : nullptr;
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

void Act(const Element& e, const Node& n, float scale, bool root, Pass& pass) {
    const Transform& t = *e.transform;
    const RectTransform* rt = root ? nullptr : Enabled(e.rect);
    Image* image = Enabled(e.image);
    TextLabel* label = Enabled(e.label);
    Button* button = Enabled(e.button);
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

// Every element of the tree in order, past the subtrees of switched-off objects.
void Visit(Elements& e, const Tree& tree, Pass& pass) {
    const float scale = tree.ScaleFactor();
    for (uint32_t i = tree.first; i < tree.end;) {
        Element& el = e.elements[i];
        const bool root = i == tree.first;
        if (!root && !Visible(*el.transform)) {
            i = el.end;
            continue;
        }
        e.nodes[i] = Enter(el, root ? Node{} : e.nodes[el.parent], scale, root);
        Act(el, e.nodes[i], scale, root, pass);
        ++i;
    }
}

// The outermost enabled canvas of the chain is the one that lays the tree out.
bool IsRoot(const Elements& e, const Tree& tree) {
    if (!tree.canvas->IsActiveAndEnabled()) return false;
    const Canvas* outermost = nullptr;
    for (uint32_t i = tree.chainFirst; i < tree.chainEnd; ++i)
        if (e.chains[i]->enabled()) outermost = e.chains[i];
    return outermost == tree.canvas;
}

// Root canvases of this frame, lowest sortingOrder first; the buffer is reused.
const std::vector<const Tree*>& RootCanvases(Elements& e) {
    e.roots.clear();
    const auto before = [](const Tree* a, const Tree* b) {
        const Canvas& x = *a->canvas;
        const Canvas& y = *b->canvas;
        return x.sortingOrder != y.sortingOrder ? x.sortingOrder < y.sortingOrder : x.EnableSerial() < y.EnableSerial();
    };
    for (const Tree& tree : e.trees) {
        if (!IsRoot(e, tree)) continue;
        e.roots.push_back(&tree);
        for (size_t i = e.roots.size() - 1; i > 0 && before(e.roots[i], e.roots[i - 1]); --i)
            std::swap(e.roots[i - 1], e.roots[i]);
    }
    return e.roots;
}

void Run(Pass& pass) {
    Elements& e = Current();
    for (const Tree* tree : RootCanvases(e)) Visit(e, *tree, pass);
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
    for (size_t i = count; i-- > 0;) {
        Element el;
        const SceneObject& o = chain[i]->gameObject();
        el.transform = chain[i];
        el.rect = o.GetComponent<RectTransform>();
        el.group = o.GetComponent<CanvasGroup>();
        el.button = o.GetComponent<Button>();
        n = Enter(el, n, scale, i == count - 1);
    }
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
    // Whether a label is under a canvas changes only with the tree's shape.
    if (Elements& e = Cache(); e.labelsVersion != Scene::TreeVersion()) {
        e.labelsVersion = Scene::TreeVersion();
        for (TextLabel* label : Scene::All<TextLabel>()) label->drawnByCanvas = UnderAnyCanvas(label->gameObject());
    }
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
    Elements& e = Current();
    for (const Tree* tree : RootCanvases(e))
        if (Button* b = Search(tree->canvas->transform(), name)) return b;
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
