#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/experiment_panel.h"
#include "actions/file_settings_view.h"
#include "actions/open_panel.h"
#include "dashboard/animal_choice.h"
#include "dashboard/camera.h"
#include "dashboard/generation_spread.h"
#include "dashboard/genomes_window.h"
#include "dashboard/inspector.h"
#include "dashboard/line_plot.h"
#include "dashboard/output_history.h"
#include "dashboard/step_rate.h"
#include "network/network.h"

// Everything the dashboard keeps from one frame to the next. `main` owns it
// for the whole program and hands it to drawDashboard; the reset on F leaves
// it alone.
struct DashboardState {
    // Handed to ImGui::Begin for every window, so each title bar has a close
    // button that clears it. Nothing reads it: the windows are drawn every
    // frame.
    bool windowOpen = true;

    // The output plot: x of the newest points, the sum of ImGui's frame delta
    // times over the frames in which the world stepped, and one buffer per
    // series in the order F, B, R, L (outputs 0, 1, 2, 3), 2000 points each.
    // While the world is paused the plot stands still.
    float plotTime = 0.0f;
    std::array<OutputHistory, 4> outputSeries = {OutputHistory(2000), OutputHistory(2000), OutputHistory(2000),
                                                 OutputHistory(2000)};

    // The highlighted row of the "Average Fitness" list, an index into the
    // history; it may point past the end until that many generations exist.
    int32_t listSelection = 0;

    // How much longer the "File Settings" window shows its confirmation,
    // counting down from confirmationStart while an action's `done` is set.
    float doneCountdown = confirmationStart;

    // The help panel, which H shows and hides; while it is hidden the corner
    // shows the hint "H: help".
    bool helpShown = false;

    // Update steps per second, for the help.
    StepRate stepRate;

    // Where the rules in use came from, as the help names them while the
    // world's rules are still these (see rulesInUseName): an experiment
    // file's name, "default rules", a run's file. `main` sets it at the
    // start, the Experiment and Open windows when they start a world.
    std::string rulesName = "default rules";
    Rules rulesOfName = defaultRules();

    // The update steps the latest frame asked for (+ and -, or the mode's),
    // which the steps it ran may fall short of when the window held them to
    // its budget; and whether + or - was ever pressed. The window's loop
    // sets them; 0 asked shows nothing.
    int32_t stepsAsked = 0;
    bool speedChanged = false;
    // The history's limit when the window has stopped there (the paused
    // badge says so), else 0. The window's loop sets it.
    std::size_t historyFullAt = 0;

    // The Experiment window (E) and the Open window (O).
    ExperimentPanel experiment;
    OpenPanel open;

    // The animal chosen by a click in the world or by Tab: an index into the
    // world's animals, or noAnimal. It follows the index, not the animal, so
    // after breeding or a reset it shows whoever took the place.
    int32_t chosenAnimal = noAnimal;
    // The inspector (I) of the chosen animal's brain, or the generation's
    // best while none is chosen.
    bool inspectorShown = false;
    // A copy of the inspected animal's network that the inspector evaluates
    // for its hidden values; the animal's own network is never touched.
    Network inspected;
    // Its edges as last drawn, and how the window bakes them into a picture.
    NetworkEdgesCache inspectorEdges;
    PictureBaker baker;

    // Every generation's fitness spread and diversity as it ended, for the
    // plots; a reset starts them again.
    std::vector<GenerationSpread> generationSpreads;
    // Generations between two of them, doubled each time a long run thins
    // them (see followGenerationEnds); 1 while they start again.
    int32_t spreadSpacing = 1;
    // The fitness plot's y axis on a logarithmic scale (sign kept: see
    // PlotAxes::logY).
    bool fitnessLogScale = false;

    // The Genomes window (M): the population on its weights' main axes.
    GenomeView genomes;
    // The camera over the world, and whether labels are shown (L).
    WorldCamera camera;
    // The Evolution window (G): the fitness and diversity plots at a size of their own.
    bool evolutionShown = false;

    // Room the plots reuse every frame, one after the other.
    PlotScratch plotScratch;
};
