#pragma once
#include <string>

// Writing the JSON files this program keeps (weight files, saved runs)
// straight into their text, with no tree in between: a tree of a large run
// takes several times the memory of its text, and the json library frees a
// tree with an allocation of its own, which cannot fail softly. The numbers
// come out as the json library writes them, so the text is the one its
// dump() would give.

// A double in the json library's shortest text that reads back the same
// ("0.10000000149011612", "1.0", "-0.0", "1e-05"); a NaN or an infinity as
// null, as the library writes them.
void appendJsonNumber(std::string& text, double value);

// A float widened to double, as every float in these files is written.
inline void appendJsonNumber(std::string& text, float value) { appendJsonNumber(text, static_cast<double>(value)); }
