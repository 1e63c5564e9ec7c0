// atan2_exhaustive: atan2(y, -1) for every float y through every vector path
// of atan2Array, against the C library's, bit for bit, on two threads. With
// x = -1 the quotient is -y exactly, so this covers every quotient the
// method reduces, at every edge of its reductions, and the reflection into
// the left half-plane. Exits 1 on mismatches. Run by CTest under the label
// "exhaustive":  ctest --test-dir build -L exhaustive

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/atan2_array.h"
#include "exhaustive_run.h"

namespace {

constexpr uint64_t blockSize = 1 << 14;
constexpr uint64_t blockCount = (uint64_t{1} << 32) / blockSize;

std::atomic<uint64_t> nextBlock{0};
std::atomic<uint64_t> mismatches{0};

void check(const std::vector<SimdLevel>& levels) {
    std::vector<float> y(blockSize), x(blockSize, -1.0f), out(blockSize), expected(blockSize);
    for (uint64_t block; (block = nextBlock++) < blockCount;) {
        for (uint64_t i = 0; i < blockSize; ++i) {
            const uint32_t bits = static_cast<uint32_t>(block * blockSize + i);
            std::memcpy(&y[i], &bits, sizeof bits);
            expected[i] = std::atan2(y[i], -1.0f);
        }
        for (SimdLevel level : levels) {
            atan2Array(level, y.data(), x.data(), out.data(), blockSize);
            if (std::memcmp(out.data(), expected.data(), blockSize * sizeof(float)) == 0) continue;
            for (std::size_t i = 0; i < blockSize; ++i) {
                if (std::memcmp(&out[i], &expected[i], sizeof(float)) == 0 ||
                    (std::isnan(out[i]) && std::isnan(expected[i])))
                    continue;
                if (mismatches++ < 10)
                    std::printf("%s: atan2(%a, -1) gave %a; the library gives %a\n", simdLevelName(level),
                                static_cast<double>(y[i]), static_cast<double>(out[i]),
                                static_cast<double>(expected[i]));
            }
        }
    }
}

}  // namespace

int main() { return runExhaustive("atan2(y, -1) for every float y", check, mismatches); }
