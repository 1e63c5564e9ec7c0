/*
 * Keeps a draft of the rules as editable texts, checks it, and saves, lists and loads it as TOML
 * files. startDraft fills the draft, the texts and the errors together, so both lists hold one
 * entry per rule field under the same index; editRule then changes one entry at a time. draftReady
 * guards both requestApply and saveDraft. A save that meets a taken name stops at replacePath,
 * which confirmSave consumes once the user has answered.
 */
#include "actions/experiment_panel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/printable.h"
#include "files/experiment_file.h"
#include "files/file_io.h"
#include "files/new_file.h"

namespace {

// Counted in bytes before the extension is added: a 100-byte name without ".toml" gives a file
// name of 105 bytes.
constexpr std::size_t longestName = 100;

// Does not check the index. Callers compare it with texts.size() first, which startDraft makes
// equal to the number of rule fields.
const RuleField& fieldAt(std::size_t index) { return *(ruleFields().begin() + index); }

void say(ExperimentPanel& panel, const std::string& message, bool isError) {
    panel.message = message;
    panel.messageIsError = isError;
}

// An empty folder stays empty, so paths built on it remain relative; adding a slash would turn it
// into the root folder.
std::string withSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The size test must come first: with a shorter text the subtraction would wrap around and compare
// would throw.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void startDraft(ExperimentPanel& panel, const Rules& rules, const std::string& source) {
    panel.draft = rules;
    panel.texts.clear();
    for (const RuleField& field : ruleFields()) panel.texts.push_back(ruleValueText(field, rules));
    // Sized from texts, so that an index checked against one list is valid for the other.
    panel.errors.assign(panel.texts.size(), std::string());
    panel.problem = rulesProblem(rules);
    panel.draftSource = source;
}

void editRule(ExperimentPanel& panel, std::size_t index, const std::string& text) {
    if (index >= panel.texts.size()) return;
    const RuleField& field = fieldAt(index);
    // Handing in the same text again changes nothing; in particular it keeps draftSource, which a
    // real edit clears.
    if (panel.texts[index] == text) return;
    panel.texts[index] = text;
    panel.draftSource.clear();  // the draft is no longer the file's
    std::string error;
    const std::string name = ruleName(field);
    // The rule's name is also passed as the source, so an error can begin with "name: ". The 2
    // added to the name's length below covers the colon and the space.
    if (applyRuleSetting(name + "=" + text, panel.draft, error, name)) {
        panel.errors[index].clear();
        return void(panel.problem = rulesProblem(panel.draft));
    }
    // The message names the rule already, after the source.
    if (error.compare(0, name.size() + 2, name + ": ") == 0) error.erase(0, name.size() + 2);
    panel.errors[index] = printable(error);
    // After a refusal the draft still holds the earlier value, so this problem speaks of that
    // value and not of the text just typed.
    panel.problem = rulesProblem(panel.draft);
}

// Both tests are needed: a refused text never enters the draft, so problem can be empty while an
// entry of errors is not.
bool draftReady(const ExperimentPanel& panel) {
    if (!panel.problem.empty()) return false;
    return std::all_of(panel.errors.begin(), panel.errors.end(), [](const std::string& e) { return e.empty(); });
}

bool ruleEdited(const ExperimentPanel& panel, std::size_t index, const Rules& rules) {
    if (index >= panel.texts.size()) return false;
    if (!panel.errors[index].empty()) return true;
    const RuleField& field = fieldAt(index);
    // Compares both values as ruleValueText writes them, not as typed, so another spelling of an
    // equal value does not count as an edit.
    return ruleValueText(field, panel.draft) != ruleValueText(field, rules);
}

void requestApply(ExperimentPanel& panel) {
    if (!draftReady(panel)) {
        say(panel, "Not applied: " + (panel.problem.empty() ? std::string("a rule's value is refused (above)")
                                                            : panel.problem),
            true);
        return;
    }
    // Only a flag: performPanelRequests starts the world later and tests draftReady again at that
    // moment.
    panel.applyRequested = true;
}

void draftDefaults(ExperimentPanel& panel) {
    // Passing no source empties draftSource, so the defaults are not credited to a file loaded
    // earlier.
    startDraft(panel, defaultRules());
    say(panel, "Every rule is back to its default; Apply starts a world with them", false);
}

std::string experimentNameProblem(const std::string& name) {
    // Comes before the other tests because front() needs a non-empty string.
    if (name.empty()) return "type a name first";
    if (name.size() > longestName) return "a name of at most " + std::to_string(longestName) + " bytes";
    // This also rules out "." and "..", and listExperiments skips names with a leading dot, so
    // such a file would never show in the list.
    if (name.front() == '.') return "a name may not start with '.'";
    if (name.find('/') != std::string::npos) return "a name may not hold '/'";
    if (name.find('\\') != std::string::npos) return "a name may not hold '\\'";
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters, would
    // be negative and fail the test against 0x20.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a name of printable characters only";
    if (name == ".toml" || experimentFileName(name) == ".toml") return "a name before .toml";
    return {};
}

// The match is case-sensitive: "a" gives "a.toml", "a.toml" stays, and "a.TOML" gives
// "a.TOML.toml".
std::string experimentFileName(const std::string& name) { return endsWith(name, ".toml") ? name : name + ".toml"; }

void saveDraft(ExperimentPanel& panel) {
    // Drops a question left open by an earlier save, so that a late yes cannot replace a file this
    // save is not about.
    panel.replacePath.clear();
    if (const std::string why = experimentNameProblem(panel.saveName); !why.empty()) {
        say(panel, "Not saved: " + why, true);
        return;
    }
    if (!draftReady(panel)) {
        say(panel, "Not saved: a rule's value is refused", true);
        return;
    }
    const std::string folder = withSlash(panel.folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        say(panel, "Not saved: cannot create " + printable(folder) + ": " + error.message(), true);
        return;
    }
    const std::string name = experimentFileName(panel.saveName);
    // A new file only: one there already, or one that appears meanwhile,
    // waits for a yes.
    const NewFileWrite written =
            writeNewFile(folder, experimentText(panel.draft), [&name](int) { return name; }, 1);
    if (written.ok()) {
        say(panel, "Saved " + printable(written.path), false);
        listExperiments(panel);
        return;
    }
    // The write may have failed because the name is taken or for another reason, so the path
    // itself is looked up. symlink_status does not follow links, so a dangling link also counts as
    // a taken name.
    std::error_code statError;
    if (std::filesystem::exists(std::filesystem::symlink_status(folder + name, statError))) {
        panel.replacePath = folder + name;
        say(panel, printable(panel.replacePath) + " exists: replace it?", false);
        return;
    }
    say(panel, "Not saved: " + printable(written.error), true);
}

void confirmSave(ExperimentPanel& panel, bool replace) {
    if (panel.replacePath.empty()) return;
    // Copied because the member is cleared at once: each question is answered a single time, and a
    // second call returns at the top.
    const std::string path = panel.replacePath;
    panel.replacePath.clear();
    if (!replace) {
        say(panel, "Not saved: " + printable(path) + " kept as it was", false);
        return;
    }
    const FileWrite written = writeFileAtomically(path, experimentText(panel.draft));
    if (written.ok())
        say(panel, "Saved " + printable(path) + " (replaced)", false);
    else
        say(panel, "Not saved: " + printable(written.error), true);
    listExperiments(panel);
}

void listExperiments(ExperimentPanel& panel) {
    panel.experiments.clear();
    std::error_code error;
    // The error-code forms keep a missing or unreadable folder from throwing; the loop just ends,
    // with the names found so far kept.
    for (std::filesystem::directory_iterator it(withSlash(panel.folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (endsWith(name, ".toml") && !isTemporaryFileName(name) && name.front() != '.')
            panel.experiments.push_back(name);
    }
    std::sort(panel.experiments.begin(), panel.experiments.end());
}

bool loadExperiment(ExperimentPanel& panel, const std::string& name) {
    // A separate copy, so a file refused below leaves the draft untouched. Rules the file does not
    // set stay at their defaults instead of taking the draft's values.
    Rules rules = defaultRules();
    std::string error;
    const std::string path = withSlash(panel.folder) + name;
    if (!loadExperimentFile(path, rules, error)) {
        say(panel, "Not loaded: " + printable(error), true);
        return false;
    }
    // Values that are good one by one can still clash with each other, which only this check
    // finds.
    if (const std::string problem = rulesProblem(rules); !problem.empty()) {
        say(panel, "Not loaded: " + printable(path) + ": " + problem, true);
        return false;
    }
    startDraft(panel, rules, name);
    say(panel, "Loaded " + printable(name) + ": Apply starts a world with it", false);
    return true;
}
