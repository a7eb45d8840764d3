#include "engine/level/FieldEdit.h"

#include <memory>
#include <vector>

#include "engine/level/Level.h"
#include "engine/reflect/Description.h"
#include "engine/scene/Scene.h"

namespace engine::FieldEdit {
namespace {

/// Reads one value as the loader would, but against the running level and the live scene.
class LiveContext final : public ReadContext {
public:
    LiveContext(std::string pointer) {
        file_ = Level::Running().name.empty() ? "inspector" : Level::Running().name;
        pointer_ = std::move(pointer);
        if (const Scene* scene = Scene::CurrentOrNull()) worldLimit_ = scene->worldLimit();
    }

    void RequestObject(std::string path, std::function<std::string(SceneObject&)> assign) override {
        requests_.push_back({std::move(path), pointer_, std::move(assign)});
    }
    const Curve* FindCurve(std::string_view name) const override { return Level::FindRunningCurve(name); }
    std::shared_ptr<void> FindAsset(std::string_view category, std::string_view name) override {
        return Level::FindRunningAsset(category, name);
    }

    void Resolve(SceneObject& holder) {
        for (Request& r : requests_) {
            pointer_ = r.pointer;
            std::string problem;
            SceneObject* target = Level::ResolvePath(Scene::Current(), &holder, r.path, problem);
            if (!target) FailWith("unresolved reference \"" + r.path + "\": " + problem);
            const std::string expected = r.assign(*target);
            if (!expected.empty())
                FailWith("reference \"" + r.path + "\": expected " + expected + ", got \"" + target->Path() + "\"");
        }
    }

private:
    struct Request {
        std::string path;
        std::string pointer;
        std::function<std::string(SceneObject&)> assign;
    };
    std::vector<Request> requests_;
};

}  // namespace

std::string ComponentPointer(const Component& component) {
    const SceneObject& o = component.gameObject();
    const Level::ObjectOrigin* origin = Level::OriginOf(o);
    const DescribedType* type = DescriptionOf(component);
    if (!origin || !type) return {};
    // The k-th component of its type on the object is the k-th of that type in the file.
    size_t k = 0;
    for (const auto& c : o.components()) {
        if (c.get() == &component) break;
        if (DescriptionOf(*c) == type) ++k;
    }
    for (const auto& [name, index] : origin->components)
        if (name == type->Name() && k-- == 0) return origin->pointer + "/components/" + std::to_string(index);
    return {};
}

std::string Set(Component& component, std::string_view field, const nlohmann::ordered_json& value) {
    const DescribedType* type = DescriptionOf(component);
    const FieldInfo* f = type ? type->FindField(field) : nullptr;
    std::string pointer = ComponentPointer(component);
    if (pointer.empty()) {
        // Appended to the empty string, not `"/" + ...` or assigned: GCC 12 at -O2 takes those
        // for an overlapping copy (a false -Wrestrict).
        pointer += '/';
        pointer += PointerToken(component.gameObject().Path());
        pointer += '/';
        pointer += type ? type->Name() : "?";
    }
    LiveContext ctx(pointer);
    try {
        ReadContext::Step step(ctx, field);
        if (!f) ctx.FailWith("unknown field \"" + std::string(field) + "\"");
        if (f->isState) ctx.FailWith("\"" + std::string(field) + "\" is a working field and cannot be set");
        // A reader may fail half way (a list, a record): the old value is put back from a copy.
        std::unique_ptr<Component> saved = type->Create();
        const CloneMap same;
        f->copy(*saved, component, same);
        try {
            f->read(component, value, ctx);
            ctx.Resolve(component.gameObject());
        } catch (const LevelError&) {
            f->copy(component, *saved, same);
            throw;
        }
    } catch (const LevelError& e) {
        return e.what();
    }
    return {};
}

nlohmann::ordered_json Get(const Component& component, std::string_view field) {
    const DescribedType* type = DescriptionOf(component);
    const FieldInfo* f = type ? type->FindField(field) : nullptr;
    return f ? f->write(component) : nlohmann::ordered_json();
}

}  // namespace engine::FieldEdit
