/*
 * Performs what the Experiment and Open windows have asked for: a new world under the draft, a
 * saved run continued, weights imported. They are taken in that order, so an import lands in the
 * world the earlier requests left behind. Each request is cleared before it is tried, so a failure
 * is not repeated on the next call.
 */
#include "actions/panel_requests.h"

#include <cstdio>

#include "actions/experiment_panel.h"
#include "actions/file_actions.h"
#include "actions/open_panel.h"
#include "actions/run_actions.h"
#include "base/printable.h"
#include "files/weight_file.h"

PanelOutcome performPanelRequests(World& world, FileActionState& files, ExperimentPanel& experiment,
                                  OpenPanel& open) {
    PanelOutcome outcome;
    if (experiment.applyRequested) {
        experiment.applyRequested = false;
        // Tested again because the draft may have been edited since Apply was chosen; if it is no
        // longer ready, the request lapses and the world stays.
        if (draftReady(experiment)) {
            restartWorld(world, experiment.draft);
            outcome.newWorld = true;
            outcome.rulesName = experiment.draftSource;
            experiment.message = "Applied: a new world under these rules";
            experiment.messageIsError = false;
        }
    }
    if (!open.runRequested.empty()) {
        const std::string path = open.runRequested;
        open.runRequested.clear();
        const RunFileResult loaded = loadRunAtStart(path, world, files);
        if (loaded.ok()) {
            outcome.newWorld = true;
            // Replaces the name set by an Apply in the same call, since the run's world has taken
            // over.
            outcome.rulesName = "the run " + printable(path);
            open.message = "Continuing " + printable(path);
            open.messageIsError = false;
            // Brings the Experiment window in line with the world now running; edits not saved
            // there are lost.
            startDraft(experiment, world.run.rules, outcome.rulesName);
        } else {
            open.message = "Not continued: " + printable(loaded.error);
            open.messageIsError = true;
            std::fprintf(stderr, "Run load failed: %s\n", loaded.error.c_str());
        }
    }
    if (!open.importRequested.empty()) {
        const std::string path = open.importRequested;
        open.importRequested.clear();
        const WeightFileResult result = importWeights(path, world.run.animals);
        // Sets the same fields as an import by key, so the File Settings window confirms this one
        // as well.
        files.done = true;
        files.lastAction = FileActionKind::Weights;
        files.failure = result.error;
        open.messageIsError = !result.ok();
        open.message = result.ok() ? "Imported " + printable(path) + " into every animal"
                                   : "Not imported: " + printable(result.error);
        if (!result.ok()) std::fprintf(stderr, "Import failed: %s\n", result.error.c_str());
    }
    return outcome;
}
