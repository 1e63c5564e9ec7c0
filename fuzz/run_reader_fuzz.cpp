// libFuzzer target for the run file reader (scripts/fuzz builds and runs it).
// The first byte of an input picks what the rest is:
//  - even: the whole text of a run file;
//  - odd: an edit of a good run file (made once, as a run in its second
//    generation could stand, without simulating it): four
//    bytes of offset, one byte of how many bytes to cut there (0 to 255),
//    and the bytes to put in their place. Small edits of a good file reach
//    every field's checks, which whole texts of a few kilobytes never do.
// The good file is a run under small rules (3 animals with 3-2-4 brains, 2
// pellets): some 3 KB that read in microseconds, where a run
// under the default rules is 1 MB. Every field and every check is the same;
// an edit of its version to 1 reaches the default rules' reading too.
// A refused text leaves the world as it was; an accepted one is written and
// read back to the same text.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sim/population.h"
#include "world/run_file.h"

namespace {

// The target links only the reader's own code, not the update step (whose
// vector kernels are written for GCC), so the world is put together by hand.
World worldOf(uint64_t seed) {
    World world;
    world.run.rules.population.size = 3;
    world.run.rules.world.pellets = 2;
    world.run.rules.network.hidden = {2};
    world.run.seed = seed;
    world.run.rng = Rng(seed);
    spawnFood(world.run.food, world.run.rng, world.run.rules);
    createPopulation(world.run.animals, world.run.rng, world.run.rules);
    world.run.stats.animalsAlive = static_cast<int32_t>(world.run.animals.size());
    return world;
}

std::string goodRun() {
    World world = worldOf(7);
    world.run.controls.steeringMode = SteeringMode::Momentum;
    world.run.generationSteps = 300;
    world.run.stats.generation = 1;
    world.run.stats.generationTime = 2.5f;
    world.run.stats.history.push_back({1, 8.5f, 69.25f});
    world.run.stats.bestAnimal = 2;
    world.run.stats.currentBest = world.run.animals[2].network;
    world.run.stats.allTimeBest = world.run.animals[0].network;
    world.run.animals[1].alive = false;
    world.run.stats.animalsAlive -= 1;
    world.run.food[1].eaten = true;
    return formatRun(world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string good = goodRun();
    static World world = worldOf(1);
    if (size == 0) return 0;

    std::string text;
    if (data[0] % 2 == 0) {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        if (size < 6) return 0;
        uint32_t offset = 0;
        std::memcpy(&offset, data + 1, 4);
        const std::size_t at = offset % (good.size() + 1);
        const std::size_t cut = std::min<std::size_t>(data[5], good.size() - at);
        text = good;
        text.replace(at, cut, reinterpret_cast<const char*>(data + 6), size - 6);
    }

    const Rng before = world.run.rng;  // parseRun changes nothing unless it accepts
    const RunFileResult result = parseRun(text, world);
    if (!result.ok()) {
        if (world.run.rng.state != before.state) std::abort();
        return 0;
    }
    const std::string written = formatRun(world);
    World again = worldOf(2);
    if (!parseRun(written, again).ok() || formatRun(again) != written) std::abort();
    return 0;
}
