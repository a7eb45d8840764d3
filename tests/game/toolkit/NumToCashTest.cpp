/*
 * Pins down the texts made from amounts of money and power: grouped digits with a unit, a short
 * form with one decimal, and the rounding and number formatting beneath them. The tests run tables
 * of inputs and exact expected strings, with the tricky values placed at digit counts where the
 * unit changes and at ties in rounding. Input that has no unit or is no number has to throw, and
 * the tests fix the exception type as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "game/toolkit/NumToCash.h"

using game::NumToCash;

namespace {
struct TextCase {
    double num;
    const char* text;
};
}  // namespace

TEST(NumToCash, DisplayTextGroupsByThreeAndSwitchesToUnitsAtTenDigits) {
    // Nine digits or fewer are shown whole. From ten on, groups of three are dropped until seven
    // to nine digits remain, and the unit tells how many went: 1234567890 loses one group and
    // takes K, 1234567890123 loses two and takes M.
    const TextCase cases[] = {
        {0, "0"},
        {999.99, "999"},  // the fraction is cut, never rounded up
        {1000, "1,000"},
        {1234.56, "1,234"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {123456789, "123,456,789"},
        {1234567890, "1,234,567 K"},
        {12345678901, "12,345,678 K"},
        {999999999999, "999,999,999 K"},
        {1234567890123, "1,234,567 M"},
        {1e15, "1,000,000 B"},  // read through the scientific text 1E+15
        {1.5e20, "150,000,000 T"},
        {9.99e98, "999,000,000 Az"},
        // 15 significant digits: the rounding carries into the whole part.
        {999999999999999.9, "1,000,000 B"},
        {-1234, "-1,234"},
        {-1234567890, "-1,234,567 K"},
        {-0.5, "0"},
        {0.00001234, "0"},  // below 0.0001 the general text has a negative exponent
    };
    for (const TextCase& c : cases) EXPECT_EQ(NumToCash::DisplayText(c.num), c.text) << c.num;
}

TEST(NumToCash, DisplayTextRefusesWhatTheUnitsCannotName) {
    // At 99 digits this is in the last group of lengths that still has a unit.
    EXPECT_NO_THROW(NumToCash::DisplayText(9.9e98));
    EXPECT_THROW(NumToCash::DisplayText(1e99), std::out_of_range);  // 100 digits
    EXPECT_THROW(NumToCash::DisplayText(std::numeric_limits<double>::infinity()), std::out_of_range);
    EXPECT_THROW(NumToCash::DisplayText(std::nan("")), std::out_of_range);
}

TEST(NumToCash, DisplayFourDigitTextKeepsOneDecimalAndGluesTheUnitOn) {
    // The cut comes first and the rounding second: 123456 is 123.456 thousand, cut to 123.45, and
    // that tie goes to the even digit, giving 123.4.
    const TextCase cases[] = {
        {999, "999"},
        {1000, "1K"},  // a whole value shows no decimal
        {1234, "1.2K"},
        {12345, "12.3K"},
        {123456, "123.4K"},  // the digit below the decimal is dropped before
                             // rounding
        {1234567, "1.2M"},
        {123456789, "123.4M"},
        {1234567890, "1.2B"},
        {1e15, "1Aa"},
        {-1234, "-1.2K"},
        {12.9, "12"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(NumToCash::DisplayFourDigitText(c.num, 3), c.text) << c.num;

    // Wider steps: with 6 digits a step, 1,234,567 is still shown in thousands.
    EXPECT_EQ(NumToCash::DisplayFourDigitText(1234567, 6), "1234.6K");
    EXPECT_EQ(NumToCash::DisplayFourDigitText(123456, 6), "123456");
}

TEST(NumToCash, DisplayFourDigitTextRefusesStepsAndUnitsOutOfRange) {
    EXPECT_NO_THROW(NumToCash::DisplayFourDigitText(9e92, 3));                  // 93 digits: unit 28
    EXPECT_THROW(NumToCash::DisplayFourDigitText(1e93, 3), std::out_of_range);  // 94 digits
    EXPECT_THROW(NumToCash::DisplayFourDigitText(1234, 0), std::out_of_range);
    EXPECT_THROW(NumToCash::DisplayFourDigitText(1234, -3), std::out_of_range);
}

TEST(NumToCash, DisplayPowerInKiloAndMegawatts) {
    // Below 100 the number stands alone, from 100 it is divided by 100 for KW, and from 1000 by
    // 1000 for MW. The unit is picked before rounding, so 999 becomes 9.99 and then 10KW, not 1MW.
    const struct {
        int val;
        const char* text;
    } cases[] = {
        {-5, "-5"},        {0, "0"},         {99, "99"},          {100, "1KW"},
        {456, "4.6KW"},    {999, "10KW"},    {1000, "1MW"},       {2550, "2.6MW"},  // 25.5 rounds to even 26
        {2450, "2.4MW"},   {4567, "4.6MW"},  {9949, "9.9MW"},     {9950, "10MW"},
        {10100, "10.1MW"}, {99950, "100MW"}, {1000000, "1000MW"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumToCash::DisplayPower(c.val), c.text) << c.val;
}

TEST(NumToCash, TrimFloatRoundsToOneDecimalHalvesToEven) {
    // Ties are judged in tenths: 12.35 is 123.5 tenths and goes to 124, while 0.25 is 2.5 tenths
    // and goes to 2. The result then shows at most seven significant digits, so 1234567.8 loses
    // its decimal.
    const struct {
        const char* cash;
        const char* text;
    } cases[] = {
        {"1.00", "1"},
        {"1.23", "1.2"},
        {"12.35", "12.4"},
        {"0.05", "0"},  // 0.5 goes to even 0
        {"0.15", "0.2"},
        {"0.25", "0.2"},
        {"-1.25", "-1.2"},
        {"123.45", "123.4"},
        {"7", "7"},
        {"1234567.8", "1234568"},
        {"12345678", "1.234568E+07"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumToCash::TrimFloat(c.cash), c.text) << c.cash;
}

TEST(NumToCash, TrimFloatRefusesTextThatIsNoNumber) {
    for (const char* bad : {"", "abc", "1,5", "1.5x", " 1.5", "1..5"})
        EXPECT_THROW(NumToCash::TrimFloat(bad), std::invalid_argument) << '"' << bad << '"';
    // This is a well-formed number but beyond the range of a float, hence the different exception.
    EXPECT_THROW(NumToCash::TrimFloat("1e60"), std::out_of_range);
}

TEST(NumToCash, GeneralTextIsPlainInsideItsExponentRangeAndScientificOutside) {
    // Plain form holds from 0.0001 up to, but not including, 10 to the power of digits: with 15
    // digits 1e14 is written out and 1e15 is not. The exponent carries a sign and at least two
    // digits.
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0, 15, "0"},
        {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-05"},
        {123.25, 15, "123.25"},
        {1e14, 15, "100000000000000"},
        {1e15, 15, "1E+15"},
        {1.5e20, 15, "1.5E+20"},
        {1.5e200, 15, "1.5E+200"},
        {-2.5e-7, 15, "-2.5E-07"},
        {1234567, 7, "1234567"},
        {12345678, 7, "1.234568E+07"},
        {1e7, 7, "1E+07"},
        {double(12.4f), 7, "12.4"},  // a float's text: 7 digits hide its binary tail
    };
    for (const auto& c : cases) EXPECT_EQ(NumToCash::GeneralText(c.value, c.digits), c.text) << c.value;
}
