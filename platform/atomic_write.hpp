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

// Renames the file `path` leads to (through links) to "<name>.<tag>-<UTC time>" in its own
// folder, never over an existing file; returns the new name, or empty with the reason.
std::filesystem::path moveAside(const std::filesystem::path& path, const std::string& tag,
                                std::string* error = nullptr);

// Removes the temporary files a write killed half-way left in `dir` (ours by their name, regular
// files, untouched for `age`); returns how many. Younger ones may belong to a write under way.
int removeStaleTemporaries(
    const std::filesystem::path& dir,
    std::filesystem::file_time_type::duration age = std::chrono::minutes(10));

// One line on standard error for a file that could not be saved, only the first time that file
// fails in this run: a player or packager sees why records are not kept, without a flood.
void reportSaveFailure(const std::filesystem::path& path, const std::string& why);

}  // namespace kes
