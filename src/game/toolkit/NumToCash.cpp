/*
 * Turns amounts into short texts by working on strings of decimal digits instead of dividing the
 * number. DisplayText and DisplayFourDigitText both get the whole part and the sign from
 * WholeDigits, which relies on GeneralText; the count of digits then decides where to cut and
 * which table entry Unit returns. The sign is put back last by Signed, so no length or insert
 * position has to allow for it. DisplayFourDigitText leaves the rounding to one decimal to
 * TrimFloat, while DisplayPower counts whole tenths.
 */
#include "game/toolkit/NumToCash.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "engine/core/FloatText.h"
#include "game/toolkit/GameMath.h"

namespace game {
namespace {

// Entry k stands for 10^(6 + 3k).
constexpr std::array<std::string_view, 29> kUnits = {"M",  "B",  "T",  "Aa", "Ab", "Ac", "Ad", "Ae", "Af", "Ag",
                                                     "Ah", "Ai", "Aj", "Ak", "Al", "Am", "An", "Ao", "Ap", "Aq",
                                                     "Ar", "As", "At", "Au", "Av", "Aw", "Ax", "Ay", "Az"};

std::string_view Unit(long long entry) {
    // A negative entry can occur: DisplayFourDigitText with index 1 and five digits asks for (5 -
    // 7) / 1 = -2.
    if (entry < 0 || entry >= static_cast<long long>(kUnits.size()))
        throw std::out_of_range("NumToCash: the amount needs unit " + std::to_string(entry) + ", past the table");
    return kUnits[size_t(entry)];
}

// The digits of the whole part, as the general text with 15 significant digits gives them: the
// rounding to 15 digits may carry into the whole part, the fraction beyond it is cut. The sign is
// returned apart so that the grouping counts digits only.
std::string WholeDigits(double num, bool& negative) {
    if (!std::isfinite(num)) throw std::out_of_range("NumToCash: the amount is not a finite number");
    const std::string t = NumToCash::GeneralText(std::fabs(num), 15);
    std::string digits;
    if (const size_t e = t.find('E'); e != std::string::npos) {
        // Below 0.0001 the exponent is negative and the whole part is 0.
        if (t[e + 1] == '-') {
            digits = "0";
        } else {
            // Skips the "E" and its sign. For "1.5E+20" the digits are "15" and the exponent 20,
            // so zeros fill them up to 21 places. Scientific text with a positive exponent starts
            // at 15 here, so the at most 15 mantissa digits all belong to the whole part.
            const int exponent = std::stoi(t.substr(e + 2));
            for (size_t i = 0; i < e; ++i)
                if (t[i] != '.') digits += t[i];
            if (digits.size() < size_t(exponent) + 1) digits.append(size_t(exponent) + 1 - digits.size(), '0');
        }
    } else {
        // Without a point, find gives npos and substr keeps the whole text.
        digits = t.substr(0, t.find('.'));
    }
    // An amount such as -0.4 has the whole part 0 and must not read "-0".
    negative = std::signbit(num) && digits != "0";
    return digits;
}

std::string Signed(bool negative, std::string text) { return negative ? "-" + text : text; }

}  // namespace

std::string NumToCash::GeneralText(double value, int significantDigits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (significantDigits < 1) significantDigits = 1;
    // Also catches negative zero, which therefore loses its sign.
    if (value == 0.0) return "0";

    // to_chars is exact and ignores the locale: d.ddd…e±xx, rounded half to even.
    std::array<char, 64> buf{};
    const auto res = engine::FloatText::ToChars(buf.data(), buf.data() + buf.size(), value,
                                                std::chars_format::scientific, significantDigits - 1);
    const std::string_view sci(buf.data(), size_t(res.ptr - buf.data()));
    const size_t ePos = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string mantissa;
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0)))
        if (c != '.') mantissa += c;
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    int exponent = 0;
    // from_chars accepts a minus but no leading plus, so the plus is stepped over.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    std::string out = negative ? "-" : "";
    // The exponent is the one after rounding: 9999.6 at 4 digits becomes 1.000e+04, and since 4 is
    // not below 4 the text is "1E+04".
    if (exponent > -5 && exponent < significantDigits) {
        if (exponent >= 0) {
            const size_t whole = size_t(exponent) + 1;
            // Restores the zeros stripped above: 1200 has the mantissa "12" and whole = 4, so two
            // zeros follow.
            if (mantissa.size() <= whole) {
                out += mantissa;
                out.append(whole - mantissa.size(), '0');
            } else {
                out += mantissa.substr(0, whole);
                out += '.';
                out += mantissa.substr(whole);
            }
        } else {
            out += "0.";
            // For 0.05 the exponent is -2, so one zero goes between the point and the "5".
            out.append(size_t(-exponent - 1), '0');
            out += mantissa;
        }
        return out;
    }
    out += mantissa[0];
    if (mantissa.size() > 1) {
        out += '.';
        out += mantissa.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    const std::string e = std::to_string(std::abs(exponent));
    if (e.size() < 2) out += '0';
    out += e;
    return out;
}

std::string NumToCash::DisplayText(double num) {
    bool negative = false;
    std::string s = WholeDigits(num, negative);
    const size_t n = s.size();
    if (n <= 6) {
        if (n >= 4) s.insert(n - 3, ",");
        return Signed(negative, s);
    }
    if (n <= 9) {
        // Each insert lengthens the string, so the second position is counted from the new end:
        // "1234567" becomes "1,234567", then "1,234,567".
        s.insert(n - 6, ",");
        s.insert(s.size() - 3, ",");
        return Signed(negative, s);
    }
    if (n <= 12) {
        // Cuts the last three digits and counts positions from the end, past the two characters of
        // " K": "1234567890" becomes "1234567 K", "1234,567 K" and then "1,234,567 K".
        s.resize(n - 3);
        s += " K";
        s.insert(s.size() - 5, ",");
        if (s.size() >= 10) s.insert(s.size() - 9, ",");
        return Signed(negative, s);
    }
    // Thirteen digits give entry 0, and every three more give the next one. Cutting 3u + 6 digits
    // leaves seven to nine: 16 digits give u = 1 and keep 16 - 3 - 6 = 7.
    const long long u = (static_cast<long long>(n) - 13) / 3;
    const std::string_view unit = Unit(u);
    std::string kept = s.substr(0, n - size_t(3 * u) - 6);
    if (kept.size() >= 4) kept.insert(kept.size() - 3, ",");
    if (kept.size() >= 8) kept.insert(kept.size() - 7, ",");
    kept += ' ';
    kept += unit;
    return Signed(negative, kept);
}

std::string NumToCash::DisplayFourDigitText(double num, int index) {
    if (index < 1) throw std::out_of_range("NumToCash: " + std::to_string(index) + " digits per unit step");
    bool negative = false;
    const std::string s = WholeDigits(num, negative);
    const auto n = static_cast<long long>(s.size());
    if (n <= 3) return Signed(negative, s);
    if (n > index + 3) {
        // With index 3, 1234567 has n = 7, so a = 0 and keep = 3: "123" becomes "1.23", and
        // TrimFloat makes it 1.2 before the "M" is added.
        const long long a = (n - 7) / index;
        const std::string_view unit = Unit(a);
        const long long keep = n - a * index - 4;
        if (keep < 1) throw std::out_of_range("NumToCash: too few digits for " + std::to_string(index) + " a step");
        std::string c = s.substr(0, size_t(keep));
        // Two of the kept digits go behind the point, one more than is shown, so that TrimFloat
        // has something to round. With index 2, 123456 keeps just "12", which becomes ".12".
        if (c.size() >= 2) c.insert(c.size() - 2, ".");
        return Signed(negative, TrimFloat(c) + std::string(unit));
    }
    // Matters for an index of 4 or more; with smaller ones such short amounts have already
    // returned above.
    if (n <= index) return Signed(negative, s);
    // The dropped digit and the two behind the point make up the thousand: "123456" becomes
    // "12345", then "123.45".
    std::string c = s.substr(0, s.size() - 1);
    c.insert(c.size() - 2, ".");
    return Signed(negative, TrimFloat(c) + "K");
}

std::string NumToCash::DisplayPower(int val) {
    // Negative values take this path as well and are written without a unit.
    if (val < 100) return std::to_string(val);
    const bool kilo = val <= 999;
    // Tenths of the unit. The float product tenths x 0.1 carries noise in its seventh digit
    // ("8.400001"), so the text is written from the whole tenths instead: the same text as the
    // first three characters of that product wherever those hold the value (below 9,950), and
    // the whole value beyond ("10.1MW", "1000MW").
    const long long tenths = static_cast<long long>(RoundHalfEven(float(val) / (kilo ? 10.0f : 100.0f)));
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += '.';
        text += char('0' + tenths % 10);
    }
    return text + (kilo ? "KW" : "MW");
}

std::string NumToCash::TrimFloat(std::string_view cash) {
    float f = 0.0f;
    const char* first = cash.data();
    const char* last = cash.data() + cash.size();
    const auto res = engine::FloatText::FromChars(first, last, f, std::chars_format::general);
    // Tested ahead of the general check, which would report any error code as invalid_argument.
    if (res.ec == std::errc::result_out_of_range)
        throw std::out_of_range("TrimFloat: \"" + std::string(cash) + "\" does not fit a float");
    // The parse has to reach the end of the text: "1,234" stops at the comma and is refused.
    if (res.ec != std::errc() || res.ptr != last || cash.empty())
        throw std::invalid_argument("TrimFloat: \"" + std::string(cash) + "\" is not a decimal number");
    // Kept in a float so that ties are judged in single precision: 12.35 times 10 comes out as
    // exactly 123.5, which rounds to 124 and gives 12.4.
    const float tenfold = f * 10.0f;
    const float r = RoundHalfEven(tenfold) / 10.0f;
    // Seven digits hide the error of the float: the nearest float to 12.4 is slightly below it,
    // yet prints as "12.4".
    return GeneralText(r, 7);
}

}  // namespace game
