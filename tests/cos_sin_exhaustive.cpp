// cos_sin_exhaustive: every float angle of |x| <= 400 (headings wrap at 360,
// bearings lie within pi) through every vector path of cosSinArray, against
// the C library's cosine and sine rounded to float, bit for bit, on two
// threads. Exits 1 on mismatches. Run by CTest under the label "exhaustive":
//   ctest --test-dir build -L exhaustive

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/cos_sin.h"
#include "exhaustive_run.h"

namespace {

constexpr uint32_t limitBits = 0x43c80000;  // 400.0f
constexpr uint64_t blockSize = 1 << 12;
constexpr uint64_t blockCount = (uint64_t{limitBits} + 1 + blockSize - 1) / blockSize;

std::atomic<uint64_t> nextBlock{0};
std::atomic<uint64_t> mismatches{0};

void check(const std::vector<SimdLevel>& levels) {
    std::vector<float> in(2 * blockSize), cosines(in.size()), sines(in.size()), expectedCos(in.size()),
        expectedSin(in.size());
    for (uint64_t block; (block = nextBlock++) < blockCount;) {
        std::size_t count = 0;
        for (uint64_t i = 0; i < blockSize; ++i) {
            const uint64_t bits = block * blockSize + i;
            if (bits > limitBits) break;
            for (uint32_t sign : {0u, 0x80000000u}) {  // both signs
                const uint32_t b = static_cast<uint32_t>(bits) | sign;
                std::memcpy(&in[count], &b, sizeof b);
                const Vector2 exact = cosSinOf(in[count]);
                expectedCos[count] = exact.x;
                expectedSin[count] = exact.y;
                ++count;
            }
        }
        for (SimdLevel level : levels) {
            cosSinArray(level, in.data(), cosines.data(), sines.data(), count);
            if (std::memcmp(cosines.data(), expectedCos.data(), count * sizeof(float)) == 0 &&
                std::memcmp(sines.data(), expectedSin.data(), count * sizeof(float)) == 0)
                continue;
            for (std::size_t i = 0; i < count; ++i) {
                if (std::memcmp(&cosines[i], &expectedCos[i], sizeof(float)) == 0 &&
                    std::memcmp(&sines[i], &expectedSin[i], sizeof(float)) == 0)
                    continue;
                if (mismatches++ < 10)
                    std::printf("%s: cos, sin of %a gave %a, %a; the library rounds to %a, %a\n", simdLevelName(level),
                                static_cast<double>(in[i]), static_cast<double>(cosines[i]),
                                static_cast<double>(sines[i]), static_cast<double>(expectedCos[i]),
                                static_cast<double>(expectedSin[i]));
            }
        }
    }
}

}  // namespace

int main() { return runExhaustive("every float of |x| <= 400", check, mismatches); }
