// The toolkit's formatter for money and power amounts: thousands separators and unit suffixes
// ("M", "B", "T", "Aa" .. "Az"). Every text it reads or writes uses "." as the decimal point and
// "," as the separator, whatever the device's language. Stateless; nothing here keeps a buffer.
#pragma once

#include <string>
#include <string_view>

namespace game {

class NumToCash {
public:
    /// The whole part of `num` grouped by three ("1,234"); from 10 digits on, seven to nine digits
    /// with a space and a unit ("1,234,567 K", "1,000,000 B"). The fraction is cut, never rounded.
    /// Negative amounts keep their sign in front ("-1,234"); magnitudes below 0.0001 read 0.
    /// Throws std::out_of_range from 100 digits on, and for infinities and NaN.
    static std::string DisplayText(double num);
    /// At most one decimal and a unit glued on, `index` digits per unit step (3: thousands):
    /// 1234 gives "1.2K", 1234567 "1.2M". The digit below the shown decimal is dropped before
    /// rounding, so 123456 gives "123.4K". Throws std::out_of_range when `index` is below 1 or the
    /// unit would fall outside the table (with `index` 3: from 94 digits on).
    static std::string DisplayFourDigitText(double num, int index);
    /// Below 100 the plain value; then one decimal of kilowatts up to 999 ("4.6KW") and of
    /// megawatts from 1000 ("2.6MW", "10.1MW"), each rounded half to even.
    static std::string DisplayPower(int val);
    /// `cash` read as a 32-bit float and rounded to one decimal, halves to even ("12.35" gives
    /// "12.4", "0.05" gives "0"). Throws std::invalid_argument when `cash` is not a decimal number,
    /// std::out_of_range when it does not fit a float.
    static std::string TrimFloat(std::string_view cash);

    /// The general decimal text of `value` with at most `significantDigits` digits and no trailing
    /// zeros: plain while the decimal exponent lies in (-5, significantDigits), else scientific
    /// with a two-digit exponent at least ("1E+15", "1.5E+20", "1E-05"). "NaN", "Infinity" and
    /// "-Infinity" for the values that are not finite.
    static std::string GeneralText(double value, int significantDigits);
};

}  // namespace game
