/*
 * Gives Python a world it can build or load, step, read, save and feed with weights. newWorld and
 * loadWorld create the object; runGenerations steps it on a second thread and runSteps on the
 * calling one; the properties copy its state out, mostly through small templates that take one
 * function per value. Two locks meet here, Python's GIL and the mutex of each world. A thread may
 * wait for the GIL while holding the mutex, so none may wait for the mutex while holding the GIL,
 * and lockWorld keeps to that order.
 */
#include "world_object.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "files/weight_file.h"
#include "python_values.h"
#include "seed_run.h"
#include "world/run_file.h"
#include "world/scenario.h"

namespace py = pybind11;

namespace {

// A world as Python holds it. Its mutex is taken by whatever reads or steps
// the world, always without the GIL held while waiting for it (see lockWorld),
// so that a thread stepping the world may take the GIL back to look for
// Ctrl+C without two threads ever waiting on each other.
struct WorldObject {
    World world;
    bool keepSpeed = false;  // as the trainer's --keep-speed: no Kinematic slow-down in any step
    std::mutex mutex;
};

// Tries the mutex with the GIL still held, which is enough when nobody else uses the world. If it
// is taken, the GIL is released before blocking, because the holder may need the GIL for its
// Ctrl+C check before it can finish; waiting with the GIL held would hang both. The caller must
// hold the GIL and gets it back together with the lock. It must not already hold this world's
// mutex, which is not recursive.
std::unique_lock<std::mutex> lockWorld(WorldObject& self) {
    std::unique_lock<std::mutex> lock(self.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        py::gil_scoped_release release;
        lock.lock();
    }
    return lock;
}

// How often a long step loop takes the GIL back to let Python see Ctrl+C: a
// few milliseconds of steps in the default world.
constexpr long long stepsBetweenSignalChecks = 1024;

// The threads a world's step may use: its own and up to 255 more. The same
// bits at every count; worlds of fewer than parallelStepThreshold living
// animals step on one all the same.
constexpr long long maxStepThreads = 256;

// Has to run before the number is cast to int32_t, so that a huge value is refused and not cut
// down to one that looks valid.
void checkThreads(long long threads) {
    if (threads < 1 || threads > maxStepThreads)
        throw py::value_error("threads: 1 to " + std::to_string(maxStepThreads) + ", not " + std::to_string(threads));
}

std::unique_ptr<WorldObject> newWorld(uint64_t seed, py::handle experiment, py::handle rules, bool momentum,
                                      bool keepSpeed, long long threads) {
    // Arguments are checked before the world is built. No lock is needed in here, since no other
    // thread can know the new object yet.
    checkThreads(threads);
    const Rules chosen = rulesFromPython(experiment, rules);
    auto self = std::make_unique<WorldObject>();
    self->world = makeWorld(chosen, seed, momentum ? SteeringMode::Momentum : SteeringMode::Kinematic);
    // Set after makeWorld, because the assignment above replaces the whole world, its thread count
    // included.
    self->world.threads = static_cast<int32_t>(threads);
    self->keepSpeed = keepSpeed;
    return self;
}

std::unique_ptr<WorldObject> loadWorld(py::handle path, bool keepSpeed, long long threads) {
    checkThreads(threads);
    // The path is turned into a plain string while the GIL is held; the loading below runs without
    // it and may not touch Python objects.
    const std::string name = pathText(path);
    auto self = std::make_unique<WorldObject>();
    // A world for loadRun to load into; the seed 1 is no choice of the caller's. If loading fails,
    // the exception destroys the object and Python never sees it.
    self->world = makeWorld(1);
    self->world.threads = static_cast<int32_t>(threads);
    RunFileResult loaded;
    {
        py::gil_scoped_release release;
        loaded = loadRun(name, self->world);
    }
    if (!loaded.ok()) throw py::value_error("cannot load " + loaded.error);
    self->keepSpeed = keepSpeed;
    return self;
}

using Line = std::tuple<int32_t, float, float>;  // generation, average fitness, best score

// Runs the world as the trainer runs a seed (runSeed), on a thread of its
// own, while this thread waits for it without the GIL and looks for Ctrl+C
// in between. Ctrl+C stops the run before its next update step, so the
// world is left between two steps, whole, and raises KeyboardInterrupt.
std::vector<Line> runGenerations(WorldObject& self, long long generations) {
    if (generations < 0) throw py::value_error("generations: 0 or more");
    std::vector<Line> lines;
    // Returns before the lock is taken, so asking for no generations does not wait for another
    // thread's run.
    if (generations == 0) return lines;
    TrainSettings settings;
    settings.generations = generations;
    settings.keepSpeed = self.keepSpeed;
    // Taken from the world itself, so the settings agree with the steering it was built or loaded
    // with.
    settings.momentum = self.world.run.controls.steeringMode == SteeringMode::Momentum;
    settings.logRows = false;  // only the lines are returned
    std::atomic<int> stop{0};
    bool interrupted = false;
    {
        // The order of these two lines counts. lockWorld needs the GIL, so it comes first. At the
        // end of the block they are undone in reverse: this thread takes the GIL back while it
        // still holds the mutex, which cannot hang because lockWorld never blocks on the mutex
        // with the GIL held.
        const std::unique_lock<std::mutex> lock = lockWorld(self);
        py::gil_scoped_release release;
        World& world = self.world;
        // Called during the run, while this thread has given up the GIL, so it must not create
        // Python objects; it fills a C++ vector that pybind11 turns into a list of tuples on
        // return. The two texts are ignored, as the numbers come straight from the world.
        const GenerationEmitter emit = [&](const std::string&, const std::string&) {
            const GenerationSummary summary = summarizeGeneration(world.run.seed, world, false);
            lines.emplace_back(summary.generation, summary.averageFitness, summary.bestScore);
            return true;
        };
        // The run gets its own thread so that this one, which Python called, can look for signals:
        // Python handles them only in its main thread. The lambda holds references to the
        // variables around it, so the run must have ended before they go out of scope.
        std::future<bool> runner = std::async(std::launch::async, [&] {
            return runSeed(world, world.run.seed, settings, false, emit, stop);
        });
        // True means that stop is set and a Python error is pending, not that the run has ended;
        // get() below waits for that, and only then may lines be read and the mutex be released.
        interrupted = waitLookingForSignals(runner, stop);
        runner.get();  // rethrows what the run threw (only an allocation can fail)
    }
    // Raised outside the block because the GIL is needed again. The lines gathered so far are
    // dropped, but the world keeps the steps it has taken.
    if (interrupted) throw py::error_already_set();
    return lines;
}

// Runs `steps` update steps; returns the generations they ended.
long long runSteps(WorldObject& self, long long steps) {
    if (steps < 0) throw py::value_error("steps: 0 or more");
    long long ended = 0;
    bool interrupted = false;
    {
        const std::unique_lock<std::mutex> lock = lockWorld(self);
        py::gil_scoped_release release;
        // One request serves all steps, so the speed setting is fixed for the whole call.
        FrameRequest request;
        request.keepSpeed = self.keepSpeed;
        for (long long step = 0; step < steps; ++step) {
            // A call for 3000 steps looks before the steps numbered 1024 and 2048, counted from 0;
            // a call for 1024 or fewer does not look at all.
            if (step > 0 && step % stepsBetweenSignalChecks == 0) {
                // Waits for the GIL with the world's mutex held, which works only because other
                // threads wait for that mutex without the GIL.
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;
                    // Leaves the loop between two steps, so no step is cut in half, and still
                    // passes through settleNetworks.
                    break;
                }
            }
            if (advanceStep(self.world, request, nullptr)) ++ended;
        }
        // Comes after a full loop and an interrupted one alike, and before the mutex is released,
        // so a reader that takes the lock does not see the world between the last step and this
        // call.
        settleNetworks(self.world);
    }
    if (interrupted) throw py::error_already_set();
    return ended;
}

// An (n, width) float32 array filled by `fill(row, i)` for i < n; width 0
// gives an (n,) array.
template <typename T, typename Fill>
py::array_t<T> columnArray(std::size_t n, std::size_t width, Fill fill) {
    // The array's memory starts out uninitialized, so fill has to write every element of its row:
    // width values, or one when width is 0. Rows lie one after another; with width 2, row 3 starts
    // at element 6. Creating the array needs the GIL.
    const auto rows = static_cast<py::ssize_t>(n);
    py::array_t<T> array = width == 0 ? py::array_t<T>({rows}) : py::array_t<T>({rows, static_cast<py::ssize_t>(width)});
    T* data = array.mutable_data();
    for (std::size_t i = 0; i < n; ++i) fill(data + i * (width == 0 ? 1 : width), i);
    return array;
}

template <typename T, typename Get>
py::array_t<T> animalArray(WorldObject& self, std::size_t width, Get get) {
    // The lock is held until the last row is copied, so one array shows one moment. Two properties
    // read in turn may show different moments if another thread steps the world in between. Dead
    // animals keep their rows, so row i is the animal at index i in each of these arrays.
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    const std::vector<Animal>& animals = self.world.run.animals;
    return columnArray<T>(animals.size(), width, [&](T* row, std::size_t i) { get(row, animals[i]); });
}

template <typename T, typename Get>
py::array_t<T> foodArray(WorldObject& self, std::size_t width, Get get) {
    // As animalArray, for the food. Eaten pieces stay in the array, so its rows line up with those
    // of food_eaten.
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    const std::vector<Food>& food = self.world.run.food;
    return columnArray<T>(food.size(), width, [&](T* row, std::size_t i) { get(row, food[i]); });
}

// Counts the first animal's weights and lets them stand for all, so the callers rely on each
// network having the same number. A world without animals gives 0, as front() may not be called on
// an empty vector. Expects the caller to deal with locking.
std::size_t connectionCount(const WorldObject& self) {
    return self.world.run.animals.empty() ? 0 : self.world.run.animals.front().network.packedWeights.size();
}

// Every animal's weights from an (N, C) array, or one (C,) row for all. The
// array is checked whole before any animal changes: a dtype of numbers, the
// shape, and every weight finite as a float (as a weight file's must be).
void setWeights(WorldObject& self, py::handle weights) {
    // ensure() returns an empty handle and clears Python's error when it fails, so the ValueError
    // below is the one the caller sees.
    const py::array raw = py::array::ensure(weights);
    if (!raw) throw py::value_error("weights: an array of numbers");
    // The letters are numpy's kinds: floating, signed, unsigned and boolean. This has to be tested
    // before the conversion, since forcecast would also force other kinds through, such as complex
    // numbers without their imaginary part.
    const char kind = raw.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b')
        throw py::value_error("weights: an array of numbers, not of dtype " + py::str(raw.dtype()).cast<std::string>());
    // c_style asks for rows packed one after another, which the pointer arithmetic below depends
    // on; a transposed or strided array is copied into that form. Converting may run Python code,
    // so it is done before the lock is taken.
    const auto values = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(raw);
    if (!values) throw py::value_error("weights: not convertible to float32");
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    std::vector<Animal>& animals = self.world.run.animals;
    // The sizes are read under the same lock as the writing below, so the shape is checked against
    // the very animals that get the weights.
    const std::size_t n = animals.size();
    const std::size_t c = connectionCount(self);
    const std::string expected = "(" + std::to_string(n) + ", " + std::to_string(c) + ") or (" + std::to_string(c) + ",)";
    // With 50 animals of 20 weights, (50, 20) and (20,) are accepted, while (1, 20) is not taken
    // as a row for all.
    const bool perAnimal = values.ndim() == 2 && static_cast<std::size_t>(values.shape(0)) == n &&
                           static_cast<std::size_t>(values.shape(1)) == c;
    const bool forAll = values.ndim() == 1 && static_cast<std::size_t>(values.shape(0)) == c;
    if (!perAnimal && !forAll) {
        std::string shape = "(";
        // Writes the shape as Python does, with the trailing comma of a one-element tuple: (20,).
        for (py::ssize_t d = 0; d < values.ndim(); ++d) shape += (d > 0 ? ", " : "") + std::to_string(values.shape(d));
        shape += values.ndim() == 1 ? ",)" : ")";
        throw py::value_error("weights: shape " + shape + ", not " + expected);
    }
    const float* data = values.data();
    // A single row holds only c values, so going on to n * c would read past its end.
    const std::size_t total = perAnimal ? n * c : c;
    for (std::size_t k = 0; k < total; ++k) {
        // Catches more than NaN and infinity in the input: a finite float64 such as 1e300 is too
        // large for a float32 and has become infinite in the conversion. The number k counts
        // through all rows; with 20 weights each, element 45 is weight 5 of animal 2, both from 0.
        if (!std::isfinite(data[k]))
            throw py::value_error("weights: element " + std::to_string(k) + " is not finite as a float32");
    }
    // Every check is behind us, so a refused array has changed no animal. For a (C,) array, row
    // points at the same values each time.
    for (std::size_t i = 0; i < n; ++i) {
        const float* row = perAnimal ? data + i * c : data;
        applyWeights(std::vector<float>(row, row + c), animals[i].network);
    }
}

void saveTo(WorldObject& self, py::handle path) {
    // Done before locking, because a path object's __fspath__ is Python code and might use this
    // same world; with the mutex already held by this thread, that would lock it twice.
    const std::string name = pathText(path);
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    RunFileResult saved;
    {
        // Other Python threads can go on while the file is written, but the mutex stays held, so
        // none of them can step this world halfway through the save.
        py::gil_scoped_release release;
        saved = saveRun(name, self.world);
    }
    if (!saved.ok()) throw py::value_error("cannot save " + saved.error);
}

void exportBest(WorldObject& self, py::handle path, bool current) {
    const std::string name = pathText(path);
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    // A reference into the world, not a copy, so the lock has to last until exportWeights has
    // returned.
    const RunStats& stats = self.world.run.stats;
    const WeightFileResult exported = exportWeights(name, current ? stats.currentBest : stats.allTimeBest);
    if (!exported.ok()) throw py::value_error("cannot export " + exported.error);
}

void importFrom(WorldObject& self, py::handle path) {
    const std::string name = pathText(path);
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    // Handed the world's own animals to change, hence the lock around the call.
    const WeightFileResult imported = importWeights(name, self.world.run.animals);
    if (!imported.ok()) throw py::value_error("cannot import " + imported.error);
}

py::dict historyOf(WorldObject& self) {
    // One lock covers all three columns, so they have the same length and row i is the same
    // generation in each, even while another thread wants to run the world.
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    const std::vector<GenerationRecord>& history = self.world.run.stats.history;
    py::dict dict;
    dict["generation"] = columnArray<int32_t>(history.size(), 0, [&](int32_t* v, std::size_t i) { *v = history[i].generation; });
    dict["average"] = columnArray<float>(history.size(), 0, [&](float* v, std::size_t i) { *v = history[i].averageFitness; });
    dict["best"] = columnArray<float>(history.size(), 0, [&](float* v, std::size_t i) { *v = history[i].generationBest; });
    return dict;
}

template <typename T, typename Get>
T readStat(WorldObject& self, Get get) {
    // get runs under the lock and its result is returned as a T, so T must be a plain value; a
    // reference or pointer into the world would outlive the lock.
    const std::unique_lock<std::mutex> lock = lockWorld(self);
    return get(self.world.run);
}

}  // namespace

// Both ways of making a World hand over a unique_ptr: a WorldObject contains a mutex, so it can be
// neither copied nor moved, and pybind11 takes over the pointer. Defaults such as threads = 1
// exist only in these bindings; the C++ functions have none, so the py::arg names must follow
// their parameter order.
void bindWorld(py::module_& module) {
    py::class_<WorldObject>(module, "World", R"(One world: a population of animals and their food, stepping as the
trainer steps it. Its state reads as numpy arrays (copies).)")
        .def(py::init(&newWorld), py::arg("seed") = 1, py::arg("experiment") = py::none(),
             py::arg("rules") = py::none(), py::arg("momentum") = false, py::arg("keep_speed") = false,
             py::arg("threads") = 1,
             R"(A world from `seed`: the default rules, then the experiment file `experiment`, then
`rules` (a dict of dotted names to values, as the trainer's --set). `momentum` steps the
Momentum model, `keep_speed` keeps the Kinematic speed (the trainer's --keep-speed).
`threads`: how many threads the step may share its work over, 1 to 256 (the same results at
every count; worlds of fewer than 256 living animals step on one).)")
        .def_static("load_run", &loadWorld, py::arg("path"), py::arg("keep_speed") = false, py::arg("threads") = 1,
                    "The run saved in a run file, to continue bit for bit as it would have gone on.")
        .def("run", &runGenerations, py::arg("generations") = 1,
             R"(Runs the world for `generations` more generations, as zelvane-train does, and returns
each ended generation as (generation, average_fitness, best_score): the trainer's lines.)")
        .def("step", &runSteps, py::arg("steps") = 1,
             "Runs `steps` update steps; returns how many generations they ended.")
        .def("save_run", &saveTo, py::arg("path"), "Saves the run as a run file (see World.load_run).")
        .def("export_best", &exportBest, py::arg("path"), py::arg("current") = false,
             R"(Writes the best network's weights as a weight file: the run's best so far, or with
`current` the current generation's best.)")
        .def("import_weights", &importFrom, py::arg("path"),
             "Gives every animal the weights of a weight file, as the trainer's --import.")
        .def("set_weights", &setWeights, py::arg("weights"),
             "Sets every animal's weights from an (N, C) array, or from one (C,) row for all.")
        .def_property_readonly("seed", [](WorldObject& self) { return readStat<uint64_t>(self, [](const Run& run) { return run.seed; }); })
        .def_property_readonly("threads", [](WorldObject& self) {
            // The thread count is kept in the World and not in its Run, which is all that readStat
            // passes on, so this property locks for itself.
            const std::unique_lock<std::mutex> lock = lockWorld(self);
            return self.world.threads;
        })
        .def_property_readonly("momentum", [](WorldObject& self) {
            return readStat<bool>(self, [](const Run& run) { return run.controls.steeringMode == SteeringMode::Momentum; });
        })
        .def_property("keep_speed", [](WorldObject& self) { return self.keepSpeed; },
                      [](WorldObject& self, bool keep) {
                          // Waits for a run or step loop in another thread to end before changing
                          // the flag, so the setting does not change in the middle of one.
                          const std::unique_lock<std::mutex> lock = lockWorld(self);
                          self.keepSpeed = keep;
                      })
        .def_property_readonly("generation", [](WorldObject& self) {
            return readStat<int32_t>(self, [](const Run& run) { return run.stats.generation; });
        })
        .def_property_readonly("generation_time", [](WorldObject& self) {
            return readStat<double>(self, [](const Run& run) { return run.stats.generationTime; });
        })
        .def_property_readonly("best_score", [](WorldObject& self) {
            return readStat<double>(self, [](const Run& run) { return run.stats.bestScore; });
        })
        .def_property_readonly("rules", [](WorldObject& self) {
            // The dict is built from copies of the values, so changing it in Python does not
            // change the world's rules.
            const std::unique_lock<std::mutex> lock = lockWorld(self);
            return rulesDict(self.world.run.rules);
        })
        .def_property_readonly("history", &historyOf)
        .def_property_readonly("positions", [](WorldObject& self) {
            return animalArray<float>(self, 2, [](float* v, const Animal& a) { v[0] = a.position.x; v[1] = a.position.y; });
        })
        .def_property_readonly("velocities", [](WorldObject& self) {
            return animalArray<float>(self, 2, [](float* v, const Animal& a) { v[0] = a.velocity.x; v[1] = a.velocity.y; });
        })
        .def_property_readonly("headings", [](WorldObject& self) {
            return animalArray<float>(self, 0, [](float* v, const Animal& a) { *v = a.heading; });
        })
        .def_property_readonly("speeds", [](WorldObject& self) {
            return animalArray<float>(self, 0, [](float* v, const Animal& a) { *v = a.speed; });
        })
        .def_property_readonly("energy", [](WorldObject& self) {
            return animalArray<float>(self, 0, [](float* v, const Animal& a) { *v = a.energy; });
        })
        .def_property_readonly("fitness", [](WorldObject& self) {
            return animalArray<float>(self, 0, [](float* v, const Animal& a) { *v = a.fitness; });
        })
        .def_property_readonly("alive", [](WorldObject& self) {
            return animalArray<bool>(self, 0, [](bool* v, const Animal& a) { *v = a.alive; });
        })
        .def_property_readonly("colors", [](WorldObject& self) {
            return animalArray<uint8_t>(self, 4, [](uint8_t* v, const Animal& a) {
                const Color c = a.network.color;
                v[0] = c.r; v[1] = c.g; v[2] = c.b; v[3] = c.a;
            });
        })
        .def_property_readonly("outputs", [](WorldObject& self) {
            return animalArray<float>(self, 4, [](float* v, const Animal& a) {
                // Always fills four columns: a network with two outputs gives those two and then
                // 0, 0, and any beyond the fourth are left out. The zeros must be written, since
                // the array's memory is not cleared.
                for (std::size_t k = 0; k < 4; ++k) v[k] = k < a.network.outputs.size() ? a.network.outputs[k] : 0.0f;
            });
        })
        .def_property_readonly("weights", [](WorldObject& self) {
            const std::size_t c = connectionCount(self);
            return animalArray<float>(self, c, [c](float* v, const Animal& a) {
                // Copies the same number of weights for each animal, so each packedWeights must
                // hold at least c of them.
                std::copy(a.network.packedWeights.begin(), a.network.packedWeights.begin() + c, v);
            });
        })
        .def_property_readonly("food", [](WorldObject& self) {
            return foodArray<float>(self, 2, [](float* v, const Food& f) { v[0] = f.position.x; v[1] = f.position.y; });
        })
        .def_property_readonly("food_eaten", [](WorldObject& self) {
            return foodArray<bool>(self, 0, [](bool* v, const Food& f) { *v = f.eaten; });
        })
        .def("__repr__", [](WorldObject& self) {
            // Seed, generation and number of animals are read under one lock and so belong
            // together. Printing a world that another thread is running waits until that call
            // ends.
            const std::unique_lock<std::mutex> lock = lockWorld(self);
            const Run& run = self.world.run;
            return "zelvane.World(seed=" + std::to_string(run.seed) + ", generation " +
                   std::to_string(run.stats.generation) + ", " + std::to_string(run.animals.size()) + " animals)";
        });
}
