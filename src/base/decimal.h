#pragma once
#include <string>

// A decimal as TOML writes a float, and as the experiment file and messages
// show one: the fewest significant digits that read back to the same value
// (std::to_chars' shortest form), laid out as printf's %g lays out that many
// digits (0.1, 1e-05, 1.5e+20), with ".0" where that shows neither a point
// nor an exponent. A whole number below 10^15 is written in full: 1200.0,
// 123456792.0. NaN is "nan", the infinities "inf" and "-inf".
std::string decimalText(float value);
std::string decimalText(double value);
