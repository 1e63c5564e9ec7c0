// zelvane-import-bench: times importWeights (open, read, parse, apply to 50
// animals) on valid weight files just under the size bound, the largest an
// import will ever read, and reports the median of the repeats for each kind
// of padding after the 1248 weights: the time on the clock, and the
// processor time of this thread, which a shared machine's load does not
// stretch (reading the file costs system time, which is counted too).
//
//   zelvane-import-bench [--repeats N]

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/weight_file.h"
#include "base/rng.h"
#include "network/network.h"

namespace {

struct Padding {
    const char* name;
    const char* element;  // appended over and over after the weights
};

// The weights of a random network, then `padding` elements while the file
// stays within the bound.
std::string fileText(const std::vector<float>& weights, const Padding& padding) {
    std::string text = formatWeights(weights);
    text.pop_back();  // the closing bracket comes last
    const std::size_t element = std::strlen(padding.element);
    text.reserve(weightFileLimit);
    while (text.size() + element + 1 <= weightFileLimit) text += padding.element;
    return text + "]";
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: zelvane-import-bench [--repeats N]\n");
            return 2;
        }
    }

    Rng rng(1);
    std::vector<Animal> animals(50);
    const std::vector<int32_t> layerSizes = networkLayerSizes(defaultRules());
    for (Animal& animal : animals) animal.network = randomNetwork(rng, layerSizes);
    const std::vector<float> weights = networkWeights(randomNetwork(rng, layerSizes));

    std::string folder = (std::filesystem::temp_directory_path() / "zelvane-import-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("zelvane-import-bench: cannot make a scratch folder");
        return 1;
    }
    const std::string path = folder + "/large.json";

    // Long numbers as an export writes them, the shortest numbers (the most
    // elements), and blanks (the fewest).
    const Padding paddings[] = {{"exported numbers", ",0.10000000149011612"}, {"one-digit numbers", ",1"},
                                {"blanks", " "}};
    std::printf("importWeights of a %zu-byte bound, median of %d:\n", weightFileLimit, repeats);
    int status = 0;
    for (const Padding& padding : paddings) {
        const std::string text = fileText(weights, padding);
        std::ofstream(path, std::ios::binary) << text;
        std::vector<double> seconds;
        std::vector<double> processor;
        for (int r = 0; r < repeats; ++r) {
            const double startProcessor = threadSeconds();
            const auto start = std::chrono::steady_clock::now();
            const WeightFileResult result = importWeights(path, animals);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            processor.push_back(threadSeconds() - startProcessor);
            if (!result.ok() || networkWeights(animals[49].network) != weights) {
                std::fprintf(stderr, "zelvane-import-bench: import failed: %s\n", result.error.c_str());
                status = 1;
                break;
            }
        }
        if (status != 0) break;
        std::printf("  %-18s %9zu bytes  %6.3f s on the clock (slowest %.3f s), %6.3f s of processor\n",
                    padding.name, text.size(), median(seconds), *std::max_element(seconds.begin(), seconds.end()),
                    median(processor));
    }
    std::filesystem::remove_all(folder);
    return status;
}
