#include "songs/gather.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "songs/store.hpp"

namespace kes {
namespace {

std::string lowerExtension(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A name as the song's folder keeps it: its own characters where they are plain, so that no
// name can reach outside the folder or trouble another system.
std::string storedName(const std::string& name) {
  std::string out;
  for (const char c : baseName(name))
    out +=
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out.substr(0, 80);
}

std::string stem(const std::string& name) {
  std::string b = baseName(name);
  const auto dot = b.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// Reads the files under a folder (links not followed), names relative to it with '/'.
bool readFolder(const std::filesystem::path& root, std::vector<SongFile>& files,
                std::string& error) {
  std::error_code ec;
  std::uintmax_t total = 0;
  std::filesystem::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto status = it->symlink_status(ec);
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    if (files.size() >= kMaxInputFiles) {
      error = "more than " + std::to_string(kMaxInputFiles) + " files";
      return false;
    }
    const auto size = it->file_size(ec);
    if (ec || size > kMaxInputFileBytes || (total += size) > kMaxInputBytes) {
      error = ec ? ec.message() : "more than " + std::to_string(kMaxInputBytes >> 30) + " GB";
      return false;
    }
    SongFile f;
    f.name = it->path().lexically_relative(root).generic_string();
    std::string why;
    if (!readWholeFile(it->path(), kMaxInputFileBytes, f.bytes, &why)) {
      error = f.name + ": " + why;
      return false;
    }
    files.push_back(std::move(f));
  }
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool isAudioFileName(const std::string& name) {
  static const char* kAudio[] = {"wav", "flac", "ogg", "oga", "opus", "mp3"};
  const std::string ext = lowerExtension(name);
  return std::any_of(std::begin(kAudio), std::end(kAudio), [&](const char* a) { return ext == a; });
}

std::string FoundSong::originOf(const SongFile& file) const {
  return folder + (folder.empty() ? "" : "/") + baseName(file.name);
}

std::optional<FoundSongs> findSongs(const SongInput& input, const AddOptions& options,
                                    std::string& error) {
  (void)options;
  FoundSongs out;
  std::string origin = input.path.empty() ? std::string() : input.path.string();
  if (!input.path.empty()) {
    std::error_code ec;
    const auto status = std::filesystem::status(input.path, ec);
    if (std::filesystem::is_directory(status)) {
      if (!readFolder(input.path, out.files, error)) {
        error = origin + ": " + error;
        return std::nullopt;
      }
    } else if (std::filesystem::is_regular_file(status)) {
      SongFile f;
      f.name = input.path.filename().string();
      std::string why;
      if (!readWholeFile(input.path, kMaxInputFileBytes, f.bytes, &why)) {
        error = origin + ": " + why;
        return std::nullopt;
      }
      out.files.push_back(std::move(f));
    } else {
      error = origin + ": " + (ec ? ec.message() : "no such file or folder");
      return std::nullopt;
    }
  } else {
    if (input.files.size() > kMaxInputFiles) {
      error = "more than " + std::to_string(kMaxInputFiles) + " files";
      return std::nullopt;
    }
    out.files = input.files;
  }
  // Each audio file is a song of its own, named after its file.
  for (const SongFile& f : out.files) {
    if (!isAudioFileName(f.name)) continue;
    FoundSong s;
    const bool lone =
        !input.path.empty() && out.files.size() == 1 && !std::filesystem::is_directory(input.path);
    s.folder = lone ? input.path.parent_path().string() : origin;
    const std::string inner = folderOf(f.name);
    if (!inner.empty()) s.folder += (s.folder.empty() ? "" : "/") + inner;
    s.origin = lone ? origin : s.originOf(f);
    s.info.title = stem(f.name);
    s.info.audio.push_back(storedName(f.name));
    s.info.sources.push_back(f.name);
    s.audio.push_back(&f);
    out.songs.push_back(std::move(s));
  }
  if (out.songs.empty()) {
    error = (input.path.empty() ? std::string("the files given") : input.path.string()) +
            ": no song in it (no audio file of a kind the game reads)";
    return std::nullopt;
  }
  return out;
}

}  // namespace kes
