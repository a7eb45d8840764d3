/*
 * Edits one value inside JSON text without building a document from it. SetValue splits the
 * pointer into tokens and steps a Scanner down one token at a time, passing over the members and
 * elements before the wanted one, then replaces just the bytes of the value found or inserts a
 * missing last member. Format writes the new value's text through FormatInto. Each failure returns
 * before the text is touched, so a non-empty result means it is unchanged.
 */
#include "engine/level/LevelText.h"

#include <charconv>
#include <optional>
#include <vector>

#include "engine/core/FloatText.h"

namespace engine::LevelText {
namespace {

/// A scanner over JSON with comments that finds where values start and end; it trusts the
/// text to be a level that loaded (the running level's own file).
class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    // Passes whitespace and both comment kinds, however they are mixed. A line comment stops at
    // its newline, which the next pass takes as whitespace; an unclosed block comment runs to the
    // end of the text.
    void Skip() {
        while (p_ < t_.size()) {
            const char c = t_[p_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++p_;
            } else if (c == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '/') {
                while (p_ < t_.size() && t_[p_] != '\n') ++p_;
            } else if (c == '/' && p_ + 1 < t_.size() && t_[p_ + 1] == '*') {
                const size_t end = t_.find("*/", p_ + 2);
                p_ = end == std::string_view::npos ? t_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    size_t pos() const { return p_; }
    void seek(size_t p) { p_ = p; }
    // Gives '\0' at the end of the text, so callers can compare without a bounds check and cut-off
    // text fails their tests.
    char peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }

    // Must be called on the opening quote and ends just past the closing one. A backslash is
    // dropped and the character after it kept, so an escaped quote does not end the string.
    std::string String() {
        std::string out;
        ++p_;  // opening quote
        while (p_ < t_.size() && t_[p_] != '"') {
            if (t_[p_] == '\\' && p_ + 1 < t_.size()) {
                out += t_[p_ + 1];
                p_ += 2;
            } else {
                out += t_[p_++];
            }
        }
        ++p_;
        return out;
    }

    /// Moves past one value.
    bool Value() {
        Skip();
        const char c = peek();
        if (c == '"') {
            String();
            return true;
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++p_;
            Skip();
            if (peek() == close) {
                ++p_;
                return true;
            }
            // One round per member or element. An object's key and colon are consumed first, then
            // Value calls itself, so nesting of any depth is passed as one value.
            for (;;) {
                if (c == '{') {
                    Skip();
                    if (peek() != '"') return false;
                    String();
                    Skip();
                    if (peek() != ':') return false;
                    ++p_;
                }
                if (!Value()) return false;
                Skip();
                if (peek() == ',') {
                    ++p_;
                    continue;
                }
                if (peek() == close) {
                    ++p_;
                    return true;
                }
                return false;
            }
        }
        // A number, true, false or null.
        const size_t start = p_;
        while (p_ < t_.size() && std::string_view(",]} \t\r\n/").find(t_[p_]) == std::string_view::npos) ++p_;
        // False when nothing was consumed, as at a stray comma or the end of the text; this is
        // what ends the loops of callers on malformed input. For "12.5," it stops on the comma,
        // leaving that to the caller.
        return p_ > start;
    }

private:
    std::string_view t_;
    size_t p_ = 0;
};

// Undoes JSON pointer escaping in a single pass, so a decoded '~' is not read again: "a~1b" gives
// "a/b", and "~01" gives "~1" rather than "/".
std::string Unescape(std::string_view token) {
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size()) {
            out += token[i + 1] == '1' ? '/' : '~';
            ++i;
        } else {
            out += token[i];
        }
    }
    return out;
}

void FormatInto(std::string& out, const nlohmann::ordered_json& v) {
    if (v.is_number_float()) {
        // Fields are floats: their shortest form reads back as the same float.
        char buf[32];
        const float f = v.get<float>();
        auto [end, ec] = FloatText::ToChars(buf, buf + sizeof buf, f);
        std::string_view s(buf, size_t(end - buf));
        out += s;
        return;
    }
    if (v.is_array()) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            FormatInto(out, v[i]);
        }
        out += ']';
        return;
    }
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            // Dumping the key as a JSON string adds the quotes and escapes it needs.
            out += nlohmann::ordered_json(it.key()).dump();
            out += ": ";
            FormatInto(out, it.value());
        }
        out += '}';
        return;
    }
    out += v.dump();
}

}  // namespace

std::string Format(const nlohmann::ordered_json& value) {
    std::string out;
    FormatInto(out, value);
    return out;
}

std::string SetValue(std::string& text, std::string_view pointer, const nlohmann::ordered_json& value) {
    std::vector<std::string> tokens;
    for (size_t start = 1; start <= pointer.size() && !pointer.empty();) {
        size_t end = pointer.find('/', start);
        if (end == std::string_view::npos) end = pointer.size();
        tokens.push_back(Unescape(pointer.substr(start, end - start)));
        start = end + 1;
    }
    if (pointer.empty() || pointer[0] != '/' || tokens.empty())
        return "not a JSON pointer: \"" + std::string(pointer) + "\"";
    Scanner s(text);
    std::string at;
    // At the start of each pass the scanner stands before the container that tokens[k] is looked
    // up in, and at the end before the value found there. For "/scene/3" the first pass stops
    // after the colon of "scene", the second before the fourth element.
    for (size_t k = 0; k < tokens.size(); ++k) {
        const bool last = k + 1 == tokens.size();
        s.Skip();
        const char open = s.peek();
        bool found = false;
        if (open == '{') {
            s.seek(s.pos() + 1);
            for (;;) {
                s.Skip();
                if (s.peek() == '}') break;
                if (s.peek() != '"') return "cannot read the file at " + at;
                const std::string key = s.String();
                s.Skip();
                s.seek(s.pos() + 1);  // ':'
                if (key == tokens[k]) {
                    found = true;
                    break;
                }
                if (!s.Value()) return "cannot read the file at " + at + "/" + key;
                s.Skip();
                if (s.peek() == ',') s.seek(s.pos() + 1);
            }
            if (!found) {
                if (!last) return "no value at " + at + "/" + tokens[k];
                // A field the file left at its default: added as the object's last member.
                const size_t close = s.pos();
                // The member goes before the whitespace that precedes the brace, keeping the brace
                // where it was laid out. Adding b = 2 to {"a": 1 } gives {"a": 1, "b": 2 }, and to
                // { } gives {"b": 2 }, with no comma.
                size_t before = close;
                while (before > 0 && std::string_view(" \t\r\n").find(text[before - 1]) != std::string_view::npos)
                    --before;
                const bool empty = text[before - 1] == '{';
                const std::string member =
                    (empty ? "" : ", ") + nlohmann::ordered_json(tokens[k]).dump() + ": " + Format(value);
                text.insert(before, member);
                return {};
            }
        } else if (open == '[') {
            size_t index = 0;
            const auto [ptr, ec] = std::from_chars(tokens[k].data(), tokens[k].data() + tokens[k].size(), index);
            // The whole token must be digits: "3x" parses as 3 but leaves ptr on the x, so it is
            // refused too.
            if (ec != std::errc() || ptr != tokens[k].data() + tokens[k].size())
                return "no value at " + at + "/" + tokens[k];
            s.seek(s.pos() + 1);
            for (size_t i = 0;; ++i) {
                s.Skip();
                // An index equal to the length ends here: unlike objects, arrays are not extended.
                if (s.peek() == ']') return "no value at " + at + "/" + tokens[k];
                if (i == index) break;
                if (!s.Value()) return "cannot read the file at " + at;
                s.Skip();
                if (s.peek() == ',') s.seek(s.pos() + 1);
            }
        } else {
            return "no value at " + at + "/" + tokens[k];
        }
        at += "/" + tokens[k];
        if (last) {
            s.Skip();
            const size_t start = s.pos();
            if (!s.Value()) return "cannot read the file at " + at;
            // The scanner's view points into this text, so it must not be used after the edit;
            // returning at once ensures that.
            text.replace(start, s.pos() - start, Format(value));
            return {};
        }
    }
    return {};
}

}  // namespace engine::LevelText
