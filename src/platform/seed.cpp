/*
 * Turns decimal text, passed in or held by ZELVANE_SEED, into a 64-bit seed; the system clock's
 * tick count is the other source. When the variable's text does not parse, the result keeps that
 * text and its seed stays 0.
 */
#include "platform/seed.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

bool parseSeed(const char* text, uint64_t& seed) {
    if (text == nullptr) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;  // no sign, no empty string
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // seed.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno == ERANGE) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0') return false;
    seed = value;
    return true;
}

EnvironmentSeed environmentSeed() {
    EnvironmentSeed found;
    const char* text = std::getenv("ZELVANE_SEED");
    if (text == nullptr) return found;
    found.given = true;
    found.text = text;
    found.valid = parseSeed(text, found.seed);
    return found;
}

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}
