// zelvane-train: the simulation without a window. It runs the world as the
// window program does in fast mode, with no key held and no file action, and
// prints one line per ended generation: its number, its average fitness and
// the run's best score. A run saved with --save-run continues with --resume
// exactly as if it had never stopped.

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/weight_file.h"
#include "world/run_file.h"
#include "world/scenario.h"

namespace {

const char* const usageText =
    "usage: zelvane-train [--seed N | --resume RUNFILE] [--generations N] [--momentum]\n"
    "                     [--hold-key] [--import FILE] [--export FILE] [--save-run FILE]\n"
    "                     [--version]\n"
    "  --seed N          seed of the random generator (default 1)\n"
    "  --resume RUNFILE  continue a saved run (its seed and model come from the file,\n"
    "                    so not with --seed, --momentum or --import)\n"
    "  --generations N   generations to run, at least 1 (default 10)\n"
    "  --momentum        animals move by the Momentum model instead of Kinematic\n"
    "  --hold-key        hold W for the whole run (no Kinematic speed decay)\n"
    "  --import FILE     load a weight file into every animal before the run\n"
    "  --export FILE     write the run's best network to FILE at the end\n"
    "  --save-run FILE   write the whole run to FILE at the end\n"
    "  --version         print the program's version and exit\n";

struct Options {
    uint64_t seed = 1;
    long long generations = 10;
    bool seedGiven = false;
    bool momentum = false;
    bool holdKey = false;
    std::string importPath;
    std::string exportPath;
    std::string resumePath;
    std::string saveRunPath;
};

int usageError(const char* message, const char* detail) {
    std::fprintf(stderr, "zelvane-train: %s%s\n%s", message, detail, usageText);
    return 2;
}

// Digits only: strtoull alone would skip leading blanks and take a sign.
bool parseUnsigned(const char* text, unsigned long long& value) {
    if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// Returns 0 on success, else the exit status of a usage error.
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long number = 0;
        if (arg == "--seed") {
            if (!parseUnsigned(value, number)) return usageError("--seed needs a whole number, not ", value ? value : "nothing");
            options.seed = number;
            options.seedGiven = true;
            ++i;
        } else if (arg == "--generations") {
            if (!parseUnsigned(value, number) || number < 1 || number > 1000000000ull)
                return usageError("--generations needs a whole number from 1 to 1000000000, not ",
                                  value ? value : "nothing");
            options.generations = static_cast<long long>(number);
            ++i;
        } else if (arg == "--momentum") {
            options.momentum = true;
        } else if (arg == "--hold-key") {
            options.holdKey = true;
        } else if (arg == "--import" || arg == "--export" || arg == "--resume" || arg == "--save-run") {
            if (value == nullptr || *value == '\0') return usageError(arg.c_str(), " needs a file name");
            std::string& path = arg == "--import"   ? options.importPath
                                : arg == "--export" ? options.exportPath
                                : arg == "--resume" ? options.resumePath
                                                    : options.saveRunPath;
            path = value;
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return -1;
        } else if (arg == "--version") {
            std::printf("zelvane-train %s\n", ZELVANE_VERSION);
            return -1;
        } else {
            return usageError("unknown argument ", argv[i]);
        }
    }
    // A resumed run is the saved one: its seed and model, its networks.
    if (!options.resumePath.empty()) {
        if (options.seedGiven) return usageError("--resume takes the seed from the run file; ", "drop --seed");
        if (options.momentum) return usageError("--resume takes the model from the run file; ", "drop --momentum");
        if (!options.importPath.empty())
            return usageError("--resume continues the saved networks; ", "--import cannot go with it");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int status = parseOptions(argc, argv, options);
    if (status == -1) return 0;
    if (status != 0) return status;

    const SteeringMode mode = options.momentum ? SteeringMode::Momentum : SteeringMode::Kinematic;
    World world = makeWorld(options.seed, mode);
    if (!options.resumePath.empty()) {
        const RunFileResult resumed = loadRun(options.resumePath, world);
        if (!resumed.ok()) {
            std::fprintf(stderr, "zelvane-train: cannot resume %s\n", resumed.error.c_str());
            return 1;
        }
    }
    if (!options.importPath.empty()) {
        const WeightFileResult imported = importWeights(options.importPath, world.animals);
        if (!imported.ok()) {
            std::fprintf(stderr, "zelvane-train: cannot import %s\n", imported.error.c_str());
            return 1;
        }
    }

    FrameInput input;
    if (options.holdKey) input.hold(Key::W);
    const FrameCommands commands = frameCommands(input);
    const bool showProgress = isatty(STDERR_FILENO) != 0;

    long long ended = 0;
    while (ended < options.generations) {
        if (!updateStep(world, commands, nullptr)) continue;
        ++ended;
        const GenerationRecord& record = world.stats.history.back();
        std::printf("%" PRId32 " %.9g %.9g\n", record.generation, static_cast<double>(record.averageFitness),
                    static_cast<double>(world.stats.bestScore));
        if (showProgress) std::fprintf(stderr, "\rgeneration %lld of %lld", ended, options.generations);
    }
    if (showProgress) std::fputs("\n", stderr);
    std::fflush(stdout);

    if (!options.exportPath.empty()) {
        const WeightFileResult exported = exportWeights(options.exportPath, world.stats.allTimeBest);
        if (!exported.ok()) {
            std::fprintf(stderr, "zelvane-train: cannot export %s\n", exported.error.c_str());
            return 1;
        }
    }
    if (!options.saveRunPath.empty()) {
        const RunFileResult saved = saveRun(options.saveRunPath, world);
        if (!saved.ok()) {
            std::fprintf(stderr, "zelvane-train: cannot save the run %s\n", saved.error.c_str());
            return 1;
        }
    }
    return 0;
}
