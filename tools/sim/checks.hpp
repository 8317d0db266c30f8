#pragma once
// Checks of the simulator's command line beyond what the option parser knows: each returns the
// one-line error, or an empty text when the value is fine.
#include <optional>
#include <string>
#include <vector>

namespace kes::sim {

// The data folder: a folder, or a path where one can be made (not a file).
std::string checkDataDir(const std::string& dir);
// The asset folder must exist.
std::string checkAssetDir(const std::string& dir);
// A script is a file (or a pipe, as `<(...)` gives), never a folder.
std::string checkScriptPath(const std::string& path);
// One of the game's scenes; `what` names where the name came from ("--stop-at-scene").
std::string checkSceneName(const std::string& what, const std::string& name);
// "FRAME=FILE.png" with a whole frame number from 1 to `frames` and an existing folder.
std::string checkScreenshot(const std::string& spec, long long frames, long long& frame,
                            std::string& file);
// "LEVEL=FILE" with a whole level from 1 to 10; nothing when it is not.
std::optional<int> chartLevel(const std::string& spec);

// Trace fields: the simulator's own names, shared values, "count:KIND" and "parked:KIND" of a
// known kind, "KIND.FIELD" of a known kind, or a bare entity field name.
std::string checkTraceField(const std::string& field);
// Whether a field names an entity's field (known only once some entity answers to it).
bool isEntityField(const std::string& field);
// The usage text's end: script actions, key names, scene names, trace fields, the data folder
// and the environment.
std::string helpFooter();
// The simulator's own trace names, in the order "all" prints them.
const std::vector<std::string>& ownTraceFields();

}  // namespace kes::sim
