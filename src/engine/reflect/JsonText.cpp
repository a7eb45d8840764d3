#include "engine/reflect/JsonText.h"

#include <nlohmann/json.hpp>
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

/// Builds the document as the library's own parser does, keeping the JSON pointer of the value
/// being read so that limits can name it.
class BoundedSax {
public:
    BoundedSax(Json& root, std::string_view text, const std::string& file)
        : dom_(root, true), text_(text), file_(file) {}

    bool null() { return Scalar(dom_.null()); }
    bool boolean(bool v) { return Scalar(dom_.boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return Scalar(dom_.number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Scalar(dom_.number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return Scalar(dom_.number_float(v, s)); }
    bool string(Json::string_t& v) { return Scalar(dom_.string(v)); }
    bool binary(Json::binary_t& v) { return Scalar(dom_.binary(v)); }
    bool start_object(std::size_t n) {
        Open(false);
        return dom_.start_object(n);
    }
    bool key(Json::string_t& k) {
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() { return Close(dom_.end_object()); }
    bool start_array(std::size_t n) {
        Open(true);
        return dom_.start_array(n);
    }
    bool end_array() { return Close(dom_.end_array()); }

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
    };

    bool Scalar(bool ok) {
        Next();
        return ok;
    }
    void Open(bool array) {
        if (frames_.size() >= size_t(kMaxJsonDepth))
            throw LevelError(ShownPath(file_) + ": " + Pointer() + ": nested deeper than " +
                             std::to_string(kMaxJsonDepth) + " levels");
        frames_.push_back({array, 0, {}});
    }
    bool Close(bool ok) {
        frames_.pop_back();
        Next();
        return ok;
    }
    void Next() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    }
    std::string Pointer() const {
        std::string p;
        for (const Frame& f : frames_) {
            p += '/';
            p += f.array ? std::to_string(f.index) : PointerToken(f.key);
        }
        return ShownPointer(p);
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::string_view text_;
    const std::string& file_;
    std::vector<Frame> frames_;
};
}  // namespace

Json ParseJson(std::string_view text, const std::string& file) {
    Json root;
    BoundedSax sax(root, text, file);
    Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, true);
    return root;
}

}  // namespace engine
