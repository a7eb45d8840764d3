// Float and double to text and back, exact and independent of the locale, as <charconv> gives
// them. Standard libraries without the floating-point <charconv> overloads (older libc++, as in
// the browser build's toolchain) get the same results from the C library here.
#pragma once

#include <charconv>
#include <system_error>

namespace engine::FloatText {

/// The shortest text that reads back as the same `value`, fixed or scientific, whichever is
/// shorter (fixed on a tie): "0.1", "1e+20", "123456", "-0". Returns std::errc::value_too_large
/// with `ptr == last` when the text does not fit.
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
/// `value` in `format` with `precision` digits after the point, printf's rounding.
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision);

/// Reads a number in `format` from the start of [first, last): no leading space, no '+'.
/// A value out of range gives std::errc::result_out_of_range and leaves `value` unchanged.
std::from_chars_result FromChars(const char* first, const char* last, float& value,
                                 std::chars_format format = std::chars_format::general);
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format = std::chars_format::general);

/// The C library forms, used where <charconv> has no floating point; always built so that tests
/// can hold them to the standard forms where both exist.
namespace portable {
std::to_chars_result ToChars(char* first, char* last, float value);
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, double value, std::chars_format format, int precision);
std::from_chars_result FromChars(const char* first, const char* last, float& value, std::chars_format format);
std::from_chars_result FromChars(const char* first, const char* last, double& value, std::chars_format format);
}  // namespace portable

/// Whether this standard library converts floating point itself (the portable forms are unused).
bool HasStandardForms();

}  // namespace engine::FloatText
