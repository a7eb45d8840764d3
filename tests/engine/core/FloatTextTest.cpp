/*
 * Runs the portable float-to-text and text-to-float routines beside the standard ones and requires
 * the same text, error code and stopping place. Wrappers turn each writer's output into a string,
 * and the tests feed them chosen edge values, random bit patterns and awkward texts. The standard
 * library is the reference, so the comparisons need one with floating <charconv>. The last test
 * compares with fixed results instead, to pin down what happens in a buffer that is too small or
 * just large enough.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/core/FloatText.h"

using namespace engine;

// The portable forms stand in for <charconv> where a standard library lacks floating point, so
// they must write and read exactly what the standard forms do, byte for byte.
namespace {
// A template, because the shortest digits depend on the type: 0.1f is written 0.1, but the same
// value widened to double needs 0.10000000149011612. to_chars writes no terminator, so the string
// is cut at the returned pointer. The longest shortest-form double has 24 characters, well within
// the buffer.
template <class T>
std::string Standard(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
template <class T>
std::string Portable(T v) {
    char buf[64];
    const auto r = FloatText::portable::ToChars(buf, buf + sizeof buf, v);
    // EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}
std::string StandardFormat(double v, std::chars_format format, int precision) {
    // Fixed notation needs the room: 1e300 with two decimals takes 301 digits, a point and 2 more,
    // 304 characters in all.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return std::string(buf, r.ptr);
}
std::string PortableFormat(double v, std::chars_format format, int precision) {
    char buf[512];
    const auto r = FloatText::portable::ToChars(buf, buf + sizeof buf, v, format, precision);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}
}  // namespace

TEST(FloatText, ShortestFormMatchesTheStandardOnePickingFixedOrScientific) {
    ASSERT_TRUE(FloatText::HasStandardForms()) << "this test needs a standard library with floating <charconv>";
    // The shorter of fixed and scientific wins, and a tie goes to fixed: 100000 becomes 1e+05,
    // while 0.001 stays fixed because 1e-03 is just as long. The list also holds the smallest
    // subnormal (1e-45), the smallest normal value, and 16777216, from which neighbouring floats
    // are 2 apart.
    const float floats[] = {0.1f,
                            1.0f,
                            -0.0f,
                            0.0f,
                            100000.0f,
                            123456.0f,
                            1e20f,
                            0.0001f,
                            0.001f,
                            1e-5f,
                            3.14159f,
                            -2.5f,
                            1e38f,
                            1e-45f,
                            1.17549435e-38f,
                            16777216.0f,
                            8.0f,
                            0.3f,
                            1e7f,
                            1234567.0f,
                            12345678.0f,
                            0.000123f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // Comparing texts instead of numbers also tells -0 from 0 and lets NaN be checked, which never
    // equals itself.
    for (float f : floats) EXPECT_EQ(Portable(f), Standard(f)) << Standard(f);
    // 1e22 is the largest power of ten a double holds exactly, and 1e23 is the first it must
    // round; 5e-324 is the smallest subnormal.
    const double doubles[] = {0.1, 1e300, 5e-324, 123456789012345678.0, 1e22, 1e23, 2.0 / 3.0, -1e-7, 1e16};
    for (double d : doubles) EXPECT_EQ(Portable(d), Standard(d)) << Standard(d);

    // Every kind of bit pattern: subnormals, huge and tiny exponents, both signs.
    std::mt19937_64 random(20261225);
    int floatMismatches = 0, doubleMismatches = 0;
    for (int i = 0; i < 40000; ++i) {
        const float f = std::bit_cast<float>(std::uint32_t(random()));
        // The counter goes up only on a mismatch, and only the first four of each type are
        // printed. The loop still runs to the end, so the totals below count them all. NaN
        // patterns are left out.
        if (!std::isnan(f) && Portable(f) != Standard(f) && ++floatMismatches < 5)
            ADD_FAILURE() << Portable(f) << " != " << Standard(f);
        const double d = std::bit_cast<double>(std::uint64_t(random()));
        if (!std::isnan(d) && Portable(d) != Standard(d) && ++doubleMismatches < 5)
            ADD_FAILURE() << Portable(d) << " != " << Standard(d);
    }
    EXPECT_EQ(floatMismatches, 0);
    EXPECT_EQ(doubleMismatches, 0);
}

TEST(FloatText, FormattedAndReadFormsMatchTheStandardOnes) {
    struct Case {
        double value;
        std::chars_format format;
        int precision;
    };
    // 2.5 with no decimals is an exact tie and rounds to the even digit, giving 2e+00. With 17
    // digits 0.1 shows its binary error, 0.10000000000000001. The hex form has no 0x prefix.
    const Case cases[] = {{1234.5678, std::chars_format::scientific, 3}, {0.000125, std::chars_format::scientific, 1},
                          {2.5, std::chars_format::scientific, 0},       {1e300, std::chars_format::fixed, 2},
                          {-0.0, std::chars_format::fixed, 3},           {0.1, std::chars_format::general, 17},
                          {123456789.0, std::chars_format::general, 4},  {1.5, std::chars_format::hex, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(PortableFormat(c.value, c.format, c.precision), StandardFormat(c.value, c.format, c.precision));

    // Reading: where it stops, what it rejects, what it leaves alone.
    const std::string texts[] = {"1.5",     "-0.25x",     "1e5",  "1e",    ".5",    "5.",
                                 "+1",      " 1",         "",     "-",     "inf",   "-Infinity",
                                 "nan",     "nan(12)",    "1e40", "1e-50", "0x1p3", "3.4028235e38",
                                 "1.4e-45", "00012.5e-1", "e5",   "."};
    // The format changes what counts as a number: "1e5" is read whole as general, stops before the
    // e as fixed, and "1.5" is refused as scientific because the exponent is required there. A
    // leading plus sign or space is refused in all three.
    for (const std::string& t : texts) {
        for (std::chars_format format :
             {std::chars_format::general, std::chars_format::fixed, std::chars_format::scientific}) {
            // Both start from the same marker value, so a refused text that still changes the
            // result shows up as a difference from -7.
            float expected = -7.0f, actual = -7.0f;
            const auto s = std::from_chars(t.data(), t.data() + t.size(), expected, format);
            const auto p = FloatText::portable::FromChars(t.data(), t.data() + t.size(), actual, format);
            EXPECT_EQ(p.ec, s.ec) << '"' << t << '"';
            // Offsets are compared so that a failure prints how many characters each reader
            // consumed.
            EXPECT_EQ(p.ptr - t.data(), s.ptr - t.data()) << '"' << t << '"';
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(actual)) << '"' << t << '"';
            } else {
                EXPECT_EQ(actual, expected) << '"' << t << '"';
            }
            // Doubles are read separately because the limits differ: 1e40 and 1e-50 are out of
            // range for a float but ordinary as doubles.
            double expectedD = -7.0, actualD = -7.0;
            const auto sd = std::from_chars(t.data(), t.data() + t.size(), expectedD, format);
            const auto pd = FloatText::portable::FromChars(t.data(), t.data() + t.size(), actualD, format);
            EXPECT_EQ(pd.ec, sd.ec) << '"' << t << '"';
            EXPECT_EQ(pd.ptr - t.data(), sd.ptr - t.data()) << '"' << t << '"';
            if (!std::isnan(expectedD)) {
                EXPECT_EQ(actualD, expectedD) << '"' << t << '"';
            }
        }
    }
}

TEST(FloatText, ATextThatDoesNotFitIsRefused) {
    char buf[4];
    // 0.125 needs five characters and 1234.50 needs seven, but the buffer holds four.
    EXPECT_EQ(FloatText::portable::ToChars(buf, buf + sizeof buf, 0.125f).ec, std::errc::value_too_large);
    EXPECT_EQ(FloatText::portable::ToChars(buf, buf + sizeof buf, 1234.5, std::chars_format::fixed, 2).ec,
              std::errc::value_too_large);
    // Exactly filling the buffer leaves no room for printf's terminator but must still work.
    const auto r = FloatText::portable::ToChars(buf, buf + sizeof buf, 12.25, std::chars_format::fixed, 1);
    EXPECT_EQ(r.ec, std::errc());
    // 12.25 is exact in binary, so one decimal is a true tie and rounds to the even digit, 12.2.
    // Its four characters fill the buffer, so the end comes from the returned pointer.
    EXPECT_EQ(std::string(buf, r.ptr), "12.2");
}
