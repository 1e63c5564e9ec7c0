// tanh_exhaustive: every one of the 2^32 floats through every vector path of
// tanhExact, against (float)tanhl bit for bit, on two threads. Exits 1 on the
// first few mismatches. Run by CTest under the label "exhaustive":
//   ctest --test-dir build -L exhaustive

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/simd_level.h"
#include "network/tanh_exact.h"
#include "exhaustive_run.h"

namespace {

constexpr uint64_t blockSize = 1 << 12;
constexpr uint64_t blockCount = (1ull << 32) / blockSize;

std::atomic<uint64_t> nextBlock{0};
std::atomic<uint64_t> mismatches{0};

void check(const std::vector<SimdLevel>& levels) {
    std::vector<float> in(blockSize), expected(blockSize), got(blockSize);
    for (uint64_t block; (block = nextBlock++) < blockCount;) {
        for (uint64_t i = 0; i < blockSize; ++i) {
            const uint32_t bits = static_cast<uint32_t>(block * blockSize + i);
            std::memcpy(&in[i], &bits, sizeof bits);
            expected[i] = tanhExactReference(in[i]);
        }
        for (SimdLevel level : levels) {
            tanhExactArray(level, in.data(), got.data(), blockSize);
            if (std::memcmp(got.data(), expected.data(), blockSize * sizeof(float)) == 0) continue;
            for (uint64_t i = 0; i < blockSize; ++i) {
                if (std::memcmp(&got[i], &expected[i], sizeof(float)) == 0) continue;
                if (mismatches++ < 10)
                    std::printf("%s: tanh(%a) gave %a, tanhl rounds to %a\n", simdLevelName(level),
                                static_cast<double>(in[i]), static_cast<double>(got[i]),
                                static_cast<double>(expected[i]));
            }
        }
    }
}

}  // namespace

int main() { return runExhaustive("2^32 floats", check, mismatches); }
