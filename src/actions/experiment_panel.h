#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/rules.h"

// The Experiment window's state and what its buttons do, without drawing:
// the rules as edited (a draft, one text per rule of ruleFields()), checked
// as they are typed, saved to and loaded from experiment files in a folder.
// Nothing here touches the world: Apply only asks for it (applyRequested),
// and the window's frame performs it.
struct ExperimentPanel {
    bool shown = false;                   // E
    std::string folder = "experiments/";  // where experiments are saved and listed from, ending in '/'

    Rules draft;                      // the last good value of every rule typed
    std::vector<std::string> texts;   // per rule, in table order: what the field holds
    std::vector<std::string> errors;  // per rule: why its text is refused; empty when it is good
    std::string problem;              // the draft's problem between rules (rulesProblem), or empty
    // Where the draft came from, for the help once it is applied: an
    // experiment file's name, or empty when the draft came from the world.
    std::string draftSource;

    std::string saveName;                  // the name typed for Save
    std::string replacePath;               // a file Save would replace, waiting for a yes
    std::string message;                   // the outcome of the latest Save, Load or Apply
    bool messageIsError = false;
    std::vector<std::string> experiments;  // file names in `folder`, sorted

    bool applyRequested = false;  // Apply was chosen; the frame starts the world and clears it
};

// The draft becomes `rules`, every text its value, with no error.
void startDraft(ExperimentPanel& panel, const Rules& rules, const std::string& source = std::string());

// The field of rule `index` (of ruleFields()) now holds `text`, in TOML
// syntax as --set takes it. A good value goes into the draft; a bad one is
// kept as typed with the reason in errors[index], and the draft keeps the
// last good value. The problem between rules is checked afresh either way.
void editRule(ExperimentPanel& panel, std::size_t index, const std::string& text);

// Whether every field holds a good value and the rules fit together.
bool draftReady(const ExperimentPanel& panel);

// Whether rule `index` of the draft differs from `rules` (as written), or
// its field holds a text not yet good.
bool ruleEdited(const ExperimentPanel& panel, std::size_t index, const Rules& rules);

// Apply: asks the frame for a new world under the draft when it is ready,
// else says why not in the message.
void requestApply(ExperimentPanel& panel);

// Defaults: every rule back to its default, in the draft.
void draftDefaults(ExperimentPanel& panel);

// Why `name` cannot name an experiment file, or empty when it can. Names are
// a single file name of printable characters: no '/', no leading '.', not
// empty, at most 100 bytes. ".toml" is added when missing (see
// experimentFileName).
std::string experimentNameProblem(const std::string& name);

// "NAME.toml" from a good name ("NAME" or "NAME.toml").
std::string experimentFileName(const std::string& name);

// Save: writes the draft as an experiment file named by `panel.saveName` in
// `panel.folder` (created if missing). A name that is taken is not replaced:
// the panel asks first (replacePath), and confirmSave(true) replaces it,
// confirmSave(false) keeps it. The message says what happened.
void saveDraft(ExperimentPanel& panel);
void confirmSave(ExperimentPanel& panel, bool replace);

// Lists the experiment files (".toml") of `panel.folder`, sorted by name.
void listExperiments(ExperimentPanel& panel);

// Load: the experiment file `name` of the folder, over the default rules,
// becomes the draft. A bad file leaves the draft as it is and the message
// says why.
bool loadExperiment(ExperimentPanel& panel, const std::string& name);
