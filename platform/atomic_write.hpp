#pragma once
// The one way the game and its tools replace a file: saves, recorder files and chart files.
// A uniquely named temporary file is created exclusively in the target's folder (never
// following a link planted there), written, synced, renamed over the target, and the folder is
// synced, so a crash or a power cut leaves either the old file or the new one, whole.
// A target that is a symlink is written through to the file it names, in that file's folder,
// and a replaced file keeps its permissions.
#include <chrono>
#include <filesystem>
#include <string>

namespace kes {

// Writes `text` to `path` as above. Returns false on failure, with the reason in `error`;
// the old file is left as it was and no temporary file is left behind.
bool writeFileAtomic(const std::filesystem::path& path, const std::string& text,
                     std::string* error = nullptr);

// The file a write to `path` lands in: `path` with every symlink on its last component
// followed (a dangling link names the file it would create). Fails on a loop of links.
std::filesystem::path writeTarget(const std::filesystem::path& path, std::string* error = nullptr);

// Renames the regular file `path` to "<name>.<tag>-<UTC time>" in its own folder, never over
// an existing file; returns the new name, or empty with the reason. A link is never followed:
// what it leads to may lie outside the game's folder, and a link, a folder, a FIFO or a device
// is refused ("not a regular file of the game's").
std::filesystem::path moveAside(const std::filesystem::path& path, const std::string& tag,
                                std::string* error = nullptr);

// Removes the temporary files a write killed half-way left in `dir` (ours by their name, regular
// files, untouched for `age`); returns how many. Younger ones may belong to a write under way.
// With `target` set, only those of a write to that file name.
int removeStaleTemporaries(const std::filesystem::path& dir,
                           std::filesystem::file_time_type::duration age = std::chrono::minutes(10),
                           const std::string& target = {});

// Temporaries of the file being saved older than this are removed by the save itself: a write
// takes milliseconds, so they are left by a write that failed where its folder was swapped.
inline constexpr std::chrono::seconds kStaleTemporaryOfTarget{60};

// One line on standard error for a file that could not be saved, only the first time that file
// fails in this run: a player or packager sees why records are not kept, without a flood.
// Every failure, the first or not, goes to the save listener.
void reportSaveFailure(const std::filesystem::path& path, const std::string& why);

// Tells the save listener of a save refused before any write (a file that could not be read
// is never written over).
void noteSaveRefused(const std::filesystem::path& path, const std::string& why);

// The reason of a failure in a few upper-case words for the screen: the system's words after
// the last ": " of `why` ("NO SPACE LEFT ON DEVICE"), at most 40 characters.
std::string shortSaveReason(const std::string& why);

// Told of every save through writeFileAtomic and of every save refused (reportSaveFailure):
// the browser writes its storage back after a save, a front end shows a failed one. Called on
// the thread that saved; set before the game starts, or null.
class SaveListener;
void setSaveListener(SaveListener* listener);

}  // namespace kes
