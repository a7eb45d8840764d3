#include "engine/reflect/JsonText.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "engine/reflect/ReadContext.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

std::string LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

/// Builds the document as the library's own parser does (a repeated key keeps its first place
/// and its last value), keeping the JSON pointer of the value being read so that limits can
/// name it. Members wait on one stack until their container closes, which is then made at its
/// full size: growing an ordered object one member at a time copies every member before it,
/// subtree and all, since its keys cannot move.
class BoundedSax {
public:
    BoundedSax(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    Json Take() { return std::move(root_); }

    bool null() { return Add(Json(nullptr)); }
    bool boolean(bool v) { return Add(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Add(Json(v)); }
    bool string(Json::string_t& v) { return Add(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return Add(Json::binary(v)); }
    bool start_object(std::size_t) { return Open(false); }
    bool key(Json::string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        const Frame f = Pop();
        const size_t n = values_.size() - f.values;
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        members.reserve(n);
        indexed_ = false;
        for (size_t i = 0; i < n; ++i) {
            std::string& k = keys_[f.keys + i];
            Json& v = values_[f.values + i];
            if (Json* earlier = Find(members, k)) {
                *earlier = std::move(v);
                continue;
            }
            members.emplace_back(std::move(k), std::move(v));
            // Reserved at the object's size: the member's key stays where the index points.
            if (indexed_) index_.emplace(members.back().first, &members.back().second);
        }
        keys_.resize(f.keys);
        values_.resize(f.values);
        return Add(std::move(object));
    }
    bool start_array(std::size_t) { return Open(true); }
    bool end_array() {
        const Frame f = Pop();
        Json array(Json::value_t::array);
        auto& items = array.get_ref<Json::array_t&>();
        items.reserve(values_.size() - f.values);
        for (size_t i = f.values; i < values_.size(); ++i) items.push_back(std::move(values_[i]));
        values_.resize(f.values);
        return Add(std::move(array));
    }

    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) {
        if (e.id == 406)  // a number beyond a double's range
            throw LevelError(ShownPath(file_) + ": " + Pointer() + ": expected a finite number, got " +
                             Abridged(lastToken));
        std::string what = e.what();
        // Keep only the reason; the position is given once, in the file's lines and columns.
        if (auto col = what.find(", column "); col != std::string::npos)
            if (auto p = what.find(": ", col); p != std::string::npos) what = what.substr(p + 2);
        // The library quotes the whole last token, which for an unterminated comment or string
        // is the rest of the file.
        if (auto last = what.find("; last read: '"); last != std::string::npos)
            what = what.substr(0, last) + "; last read: '" + Abridged(lastToken) + "'";
        throw LevelError(file_ + ": /: invalid JSON at " + LineColumn(text_, position == 0 ? 0 : position - 1) + ": " +
                         what);
    }

private:
    struct Frame {
        bool array;
        size_t index = 0;
        std::string key;
        size_t values = 0;  // where its members start on the stacks
        size_t keys = 0;
    };

    bool Open(bool array) {
        if (frames_.size() >= size_t(kMaxJsonDepth))
            throw LevelError(ShownPath(file_) + ": " + Pointer() + ": nested deeper than " +
                             std::to_string(kMaxJsonDepth) + " levels");
        frames_.push_back({array, 0, {}, values_.size(), keys_.size()});
        return true;
    }
    Frame Pop() {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        return f;
    }
    /// A finished value goes to its container, under the key just read, or becomes the document.
    bool Add(Json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& f = frames_.back();
        values_.push_back(std::move(value));
        if (f.array)
            ++f.index;
        else
            keys_.push_back(std::move(f.key));
        return true;
    }
    /// The value of an earlier member named `key`; objects with many members are indexed.
    Json* Find(Json::object_t& members, const std::string& key) {
        constexpr size_t kScanned = 16;
        if (members.size() <= kScanned) {
            for (auto& [k, v] : members)
                if (k == key) return &v;
            return nullptr;
        }
        if (!indexed_) {
            index_.clear();
            for (auto& [k, v] : members) index_.emplace(k, &v);
            indexed_ = true;
        }
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : it->second;
    }
    std::string Pointer() const {
        std::string p;
        for (const Frame& f : frames_) {
            p += '/';
            p += f.array ? std::to_string(f.index) : PointerToken(f.key);
        }
        return ShownPointer(p);
    }

    std::string_view text_;
    const std::string& file_;
    Json root_;
    std::vector<Frame> frames_;
    std::vector<Json> values_;
    std::vector<std::string> keys_;
    std::unordered_map<std::string_view, Json*> index_;
    bool indexed_ = false;
};
}  // namespace

Json ParseJson(std::string_view text, const std::string& file) {
    BoundedSax sax(text, file);
    Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, true);
    return sax.Take();
}

}  // namespace engine
