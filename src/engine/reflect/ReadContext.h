// What a field reader needs from the level being loaded: where it is (file + JSON pointer),
// how to fail, and how to ask for references and assets that resolve after every object exists.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class SceneObject;
class Curve;

/// A level data error: "file: /json/pointer: expected ..., got ...".
class LevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Escapes one JSON pointer token (~ and /).
std::string PointerToken(std::string_view key);
/// A short printable form of a JSON value for error messages (abridged like a name).
std::string Describe(const nlohmann::ordered_json& value);
/// Names and values echoed in messages: `text` itself up to 100 characters, else its first 100
/// and "...", so that a huge key or string in a file never floods the message.
std::string Abridged(std::string_view text);
/// `text` abridged and in double quotes.
std::string Quoted(std::string_view text);
/// A file path as messages show it: whole up to 160 characters, else its head and tail with
/// "..." between, so that both the folder it starts in and the file it names stay readable.
std::string ShownPath(std::string_view path);
/// A JSON pointer as messages show it: "/" for the root, each token abridged, and the middle
/// of a very deep one left out ("/scene/0/children/0/...(600 levels)...children/0").
std::string ShownPointer(std::string_view pointer);

/// Largest magnitude of a world-space value unless the level's settings say otherwise
/// ("worldLimit"): positions, sizes, speeds and every other number a level gives a float field.
/// Past it a product of two such values could leave float range inside the collision world.
inline constexpr float kDefaultWorldLimit = 1e6f;

class ReadContext {
public:
    virtual ~ReadContext() = default;

    /// The bound every number read into a float field (or a vector of them) must keep to.
    float worldLimit() const { return worldLimit_; }
    /// A running total shared by the readers of one load (e.g. the pixels of every texture),
    /// for budgets that bound the level as a whole rather than one value.
    size_t& Tally(std::string_view name);

    const std::string& file() const { return file_; }
    const std::string& pointer() const { return pointer_; }

    /// Throws LevelError "file: pointer: expected <expected>, got <value>".
    [[noreturn]] void Fail(std::string_view expected, const nlohmann::ordered_json& got) const;
    /// Throws LevelError "file: pointer: <message>".
    [[noreturn]] void FailWith(std::string_view message) const;
    /// The last step of the pointer, unescaped: an asset's own name while its entry is read.
    std::string LastStep() const;
    /// Fails unless `value` is an object whose keys are all `known` ("an object of <what>" is
    /// expected when `what` is given).
    void CheckKeys(const nlohmann::ordered_json& value, std::initializer_list<const char*> known,
                   std::string_view what = {});

    /// Appends a pointer step for the lifetime of the guard.
    class Step {
    public:
        Step(ReadContext& ctx, std::string_view token);
        Step(ReadContext& ctx, size_t index);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        ReadContext& ctx_;
        size_t length_;
    };

    /// Resolves `path` once every object exists and calls `assign` with the target object.
    /// `assign` returns "" when it accepted the target, else what was expected of it.
    virtual void RequestObject(std::string path, std::function<std::string(SceneObject&)> assign) = 0;
    /// A named curve of the level's assets, or null.
    virtual const Curve* FindCurve(std::string_view name) const = 0;
    /// A named asset of a category ("meshes", "materials", ...) built by its module, or null.
    virtual std::shared_ptr<void> FindAsset(std::string_view category, std::string_view name) = 0;
    /// The level is only being checked: settings are read and checked but not applied.
    virtual bool CheckOnly() const { return false; }

protected:
    std::string file_;
    std::string pointer_;
    float worldLimit_ = kDefaultWorldLimit;

private:
    std::vector<std::pair<std::string, size_t>> tallies_;
};

}  // namespace engine
