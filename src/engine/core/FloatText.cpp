/*
 * Converts float and double to text and back with snprintf, strtof and strtod, and picks at
 * compile time whether the public functions call <charconv> or these portable forms. The shortest
 * form is found by trial: print with more and more digits until the text reads back equal, then
 * lay those digits out in both notations. Both ways of writing end in Put, which checks the room.
 * Reading first measures how many characters belong to the number, then copies just those into a
 * terminated buffer for the C library.
 */
#include "engine/core/FloatText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace engine::FloatText {
namespace {

std::to_chars_result TooLarge(char* last) { return {last, std::errc::value_too_large}; }

std::to_chars_result Put(char* first, char* last, const char* text, size_t length) {
    // Checked before copying, so a text that does not fit leaves the buffer untouched.
    if (length > size_t(last - first)) return TooLarge(last);
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

/// printf into [first, last) without its terminating zero, which may not fit.
template <class... Args>
std::to_chars_result Print(char* first, char* last, const char* format, Args... args) {
    // A null buffer of size 0 makes snprintf only count, so the room is checked before anything is
    // written.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length < 0 || size_t(length) > size_t(last - first)) return TooLarge(last);
    char small[128];
    if (size_t(length) < sizeof small) {
        std::snprintf(small, sizeof small, format, args...);
        return Put(first, last, small, size_t(length));
    }
    // The string's own terminator slot takes the zero snprintf adds, hence size() + 1. 1e200 with
    // two decimals comes here, at 204 characters.
    std::string big(size_t(length), '\0');
    std::snprintf(big.data(), big.size() + 1, format, args...);
    return Put(first, last, big.data(), big.size());
}

template <class T>
T ReadBack(const char* text) {
    // strtod followed by narrowing would round twice and could miss the nearest float.
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

/// The fewest significant digits that read back as `value`, then fixed or scientific,
/// whichever is shorter, as <charconv>'s plain to_chars chooses.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value) {
    // NaN and infinity print without an exponent, and the digit loop below runs until it meets an
    // 'e', so they must leave first.
    if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
    if (value == 0) return Put(first, last, std::signbit(value) ? "-0" : "0", std::signbit(value) ? 2 : 1);

    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    char sci[48];
    int digitsWanted = 1;
    // The precision counts digits after the point, so n digits need n - 1. For 0.1f one digit
    // gives 1e-01, which strtof turns back into the same float, and the loop stops. If every
    // shorter try fails, max_digits10 digits are printed, 9 for float and 17 for double, which is
    // enough to tell any two values apart.
    for (; digitsWanted < kMaxDigits; ++digitsWanted) {
        std::snprintf(sci, sizeof sci, "%.*e", digitsWanted - 1, double(value));
        if (ReadBack<T>(sci) == value) break;
    }
    if (digitsWanted == kMaxDigits) std::snprintf(sci, sizeof sci, "%.*e", kMaxDigits - 1, double(value));

    // sci is [-]d[.ddd]e±xx: take the digits and the exponent apart.
    const bool negative = sci[0] == '-';
    const char* p = sci + (negative ? 1 : 0);
    char digits[24];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0') --count;
    const int exponent = std::atoi(p + 1);

    // Room for the longest fixed forms: 309 digits for the largest double, and 323 zeros after the
    // point for 5e-324.
    char fixed[400];
    int f = 0;
    if (negative) fixed[f++] = '-';
    // The point falls after exponent + 1 digits, so here none are left for a fraction: 1200 has
    // digits 12 and exponent 3.
    if (exponent >= count - 1) {
        // A whole number is written with its exact digits, not the shortest ones padded with
        // zeros: 821529984, not 821530000.
        f += std::snprintf(fixed + f, sizeof fixed - size_t(f), "%.0f", std::fabs(double(value)));
    } else if (exponent >= 0) {
        // 12.5 has digits 125 and exponent 1, so the point goes in before index 2.
        for (int i = 0; i <= exponent || i < count; ++i) {
            if (i == exponent + 1) fixed[f++] = '.';
            fixed[f++] = i < count ? digits[i] : '0';
        }
    } else {
        fixed[f++] = '0';
        fixed[f++] = '.';
        // 0.00125 has digits 125 and exponent -3, which gives two zeros here.
        for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
        for (int i = 0; i < count; ++i) fixed[f++] = digits[i];
    }

    char scientific[48];
    int s = 0;
    if (negative) scientific[s++] = '-';
    scientific[s++] = digits[0];
    if (count > 1) {
        scientific[s++] = '.';
        for (int i = 1; i < count; ++i) scientific[s++] = digits[i];
    }
    s += std::snprintf(scientific + s, sizeof scientific - size_t(s), "e%c%02d", exponent < 0 ? '-' : '+',
                       std::abs(exponent));

    // 100000 takes 6 characters fixed and 5 as 1e+05, so it comes out scientific.
    return f <= s ? Put(first, last, fixed, size_t(f)) : Put(first, last, scientific, size_t(s));
}

bool IsDigit(char c, bool hex) { return hex ? std::isxdigit((unsigned char)c) != 0 : (c >= '0' && c <= '9'); }

// `word` must be lower case, as only the text is folded.
bool StartsWithWord(const char* p, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (size_t(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)p[i]) != word[i]) return false;
    return true;
}

/// How many characters from `first` form a number in `format`; 0 if none does.
size_t NumberLength(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // The longer word goes first, or "infinity" would end after "inf".
    if (StartsWithWord(p, last, "infinity")) return size_t(p + 8 - first);
    if (StartsWithWord(p, last, "inf")) return size_t(p + 3 - first);
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        // nan(n-char-sequence) only when the parenthesis closes.
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum((unsigned char)*q) || *q == '_')) ++q;
            // "nan(ab)" counts 7 characters; "nan(ab" counts 3 and leaves the rest unread.
            if (q < last && *q == ')') p = q + 1;
        }
        return size_t(p - first);
    }
    const bool hex = format == std::chars_format::hex;
    const char* mantissa = p;
    while (p < last && IsDigit(*p, hex)) ++p;
    // One digit on either side of the point is enough: "5." and ".5" are numbers, "." is not.
    bool any = p > mantissa;
    if (p < last && *p == '.') {
        const char* fraction = ++p;
        while (p < last && IsDigit(*p, hex)) ++p;
        any = any || p > fraction;
        if (!any) return 0;
    }
    if (!any) return 0;
    // general is fixed and scientific together, so it allows an exponent without needing one.
    const bool allowsExponent = hex || (format & std::chars_format::scientific) == std::chars_format::scientific;
    const bool needsExponent = format == std::chars_format::scientific;
    const char mark = hex ? 'p' : 'e';
    if (allowsExponent && p < last && std::tolower((unsigned char)*p) == mark) {
        // q runs ahead and counts only if a digit follows: "1e+" is the number 1 with two
        // characters left unread.
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        const char* digits = q;
        while (q < last && *q >= '0' && *q <= '9') ++q;
        if (q > digits) return size_t(q - first);
    }
    if (needsExponent) return 0;
    return size_t(p - first);
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value, std::chars_format format) {
    const size_t length = NumberLength(first, last, format);
    if (length == 0) return {first, std::errc::invalid_argument};

    // strtod wants a terminated string and reads hex only after "0x".
    const bool hex = format == std::chars_format::hex;
    const bool negative = *first == '-';
    std::string big;
    char small[128];
    char* text = small;
    // For -1.8p1 in hex, 6 characters plus "0x" and the terminator make 9; the text becomes
    // -0x1.8p1, which is -3.
    const size_t needed = length + (hex ? 2 : 0) + 1;
    if (needed > sizeof small) {
        big.resize(needed);
        text = big.data();
    }
    size_t n = 0;
    const char* body = first;
    if (hex) {
        if (negative) {
            text[n++] = '-';
            ++body;
        }
        text[n++] = '0';
        text[n++] = 'x';
    }
    std::memcpy(text + n, body, size_t(first + length - body));
    n += size_t(first + length - body);
    text[n] = '\0';

    // The C library sets errno on a range error but does not reset it on success, so an old ERANGE
    // would be taken for this call's.
    errno = 0;
    const T parsed = ReadBack<T>(text);
    // The C library also flags results that lose precision below the normal range; only those
    // that went to infinity or to zero are out of range.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) return {first + length, std::errc::result_out_of_range};
    // For a double, 1e-310 gets here even if it was flagged, since it is not zero; 1e400 and
    // 1e-400 do not.
    value = parsed;
    return {first + length, std::errc()};
}

}  // namespace

namespace portable {
std::to_chars_result ToChars(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return Shortest(first, last, value); }

std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
    if (precision < 0) precision = 6;
    switch (format) {
        case std::chars_format::fixed:
            return Print(first, last, "%.*f", precision, value);
        case std::chars_format::scientific:
            return Print(first, last, "%.*e", precision, value);
        case std::chars_format::hex: {
            char* end = first;
            // The sign is written by hand and the magnitude printed without it, so that "0x" is at
            // the very start of the text: -1.5 with precision 1 prints 0x1.8p+0 and ends as
            // -1.8p+0.
            if (std::signbit(value) && !std::isnan(value)) {
                if (first == last) return TooLarge(last);
                *end++ = '-';
            }
            // printf writes "0x"; <charconv> leaves it off.
            char text[64];
            const int length =
                std::snprintf(text, sizeof text, "%.*a", precision > 40 ? 40 : precision, std::fabs(value));
            // Infinity and NaN print without "0x" and must keep their first two characters.
            const bool prefixed = length > 2 && text[0] == '0' && text[1] == 'x';
            return Put(end, last, text + (prefixed ? 2 : 0), size_t(length - (prefixed ? 2 : 0)));
        }
        default:
            return Print(first, last, "%.*g", precision, value);
    }
}

std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return Read(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return Read(first, last, value, format);
}
}  // namespace portable

#if defined(__cpp_lib_to_chars)
bool HasStandardForms() { return true; }
std::to_chars_result ToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
    return std::to_chars(first, last, value, format, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return std::from_chars(first, last, value, format);
}
#else
bool HasStandardForms() { return false; }
std::to_chars_result ToChars(char* first, char* last, float value) { return portable::ToChars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value) { return portable::ToChars(first, last, value); }
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision) {
    return portable::ToChars(first, last, value, format, precision);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format) {
    return portable::FromChars(first, last, value, format);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format) {
    return portable::FromChars(first, last, value, format);
}
#endif

}  // namespace engine::FloatText
