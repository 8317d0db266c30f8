#include "app/web/web_songs.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/web/page.hpp"
#include "songs/audio.hpp"
#include "songs/gather.hpp"

namespace kes::web {
namespace {

// Songs decoded for play kept at once: the one playing and the one before it.
constexpr std::size_t kKeepDecoded = 2;
// What one pick may bring in: as the desktop's drop of loose files.
constexpr std::size_t kMaxPickedBytes = std::size_t{1} << 30;
// A held file's slices on their way through its id's hash: one buffer, used again for each.
constexpr std::size_t kHashSlice = std::size_t{1} << 20;

// clang-format off
// The audio of an added song, kept aside for the page to store when the add is over
// (songs.js), all in one write, or none of it. A file picked as it is goes as the picked file
// itself (the browser copies it from the disk into its storage); one from inside an archive is
// copied out of the game's memory (the Blob copies the view's bytes: no other copy is made).
// A held file (`held` its handle, else -1) is the picked file of that handle.
EM_JS(void, kes_js_keep_audio, (const char* key, const char* bytes, double size, int held), {
  var list = Module.kesKeptAudio || (Module.kesKeptAudio = []);
  var picked = (Module.kesPicked || []).filter(function(f) {
    return held >= 0 ? f.handle === held : f.ptr === bytes && f.size === size;
  });
  list.push({key: UTF8ToString(key),
             blob: picked.length ? picked[0].file : new Blob([HEAPU8.subarray(bytes, bytes + size)])});
});
// Asks the page for a song's audio: each file read from the store and decoded (songs.js).
EM_JS(void, kes_js_load_song, (int index, const char* id, const char* files), {
  var songId = UTF8ToString(id);
  var names = UTF8ToString(files).split('\n');
  window.kestrunePage.withSongs(function(songs) { songs.load(index, songId, names); });
});
EM_JS(void, kes_js_songs_line, (const char* text), {
  if (window.kestrunePage) window.kestrunePage.songsLine(UTF8ToString(text));
});
// clang-format on

}  // namespace

void showSongsLine(const std::string& line) { kes_js_songs_line(line.c_str()); }

WebSongs::WebSongs(const std::string& dataDir, std::function<void(const std::string&)> say)
    : say_(std::move(say)),
      decoder_(std::make_shared<HandedDecoder>()),
      library_(dataDir, decoder_) {}

void WebSongs::beginAdd() {
  picked_ = {SongInput::fromFiles({})};
  pickedBytes_ = 0;
  heldHash_ = SongIdHash{};
  wanted_.clear();
  handed_.clear();
  results_.clear();
  runs_ = 0;
  decoder_->clear();
}

char* WebSongs::addFile(const std::string& name, std::size_t bytes) {
  if (picked_.empty() || bytes > kMaxPickedBytes - pickedBytes_) return nullptr;
  pickedBytes_ += bytes;
  auto& files = picked_.front().files;
  files.push_back({name, std::string(bytes, '\0')});
  return files.back().bytes.data();
}

bool WebSongs::keptWhereItLies(const std::string& name) { return isAudioFileName(name); }

char* WebSongs::hashRoom() {
  slice_.resize(kHashSlice);
  return slice_.data();
}

void WebSongs::hashSlice(std::size_t bytes) {
  heldHash_.add(std::string_view(slice_.data(), std::min(bytes, slice_.size())));
}

bool WebSongs::addHeldFile(const std::string& name, std::size_t bytes, int handle) {
  const SongIdHash hash = std::exchange(heldHash_, SongIdHash{});
  if (picked_.empty() || bytes > kMaxPickedBytes - pickedBytes_) return false;
  pickedBytes_ += bytes;
  picked_.front().files.push_back(
      {name, {}, std::make_shared<HeldFile>(HeldFile{bytes, hash.id(), handle})});
  return true;
}

int WebSongs::runAdd() {
  // What the page decoded since the last run.
  for (std::size_t i = 0; i < wanted_.size() && i < handed_.size(); ++i) {
    if (!handed_[i]) continue;
    DecodedAudio d;
    d.sourceRate = kSampleRate;
    d.sourceChannels = handedChannels_[i];
    d.pcm = std::move(*handed_[i]);
    decoder_->hand(wanted_[i].key, std::move(d));
  }
  handed_.clear();
  handedChannels_.clear();
  wanted_.clear();  // decoded: their bytes are no longer needed apart from the picked files
  if (picked_.empty()) return 0;
  // The picked files stay until the add is over: the page decodes the wanted ones where they
  // lie, with no copy made for it.
  for (const SongFile& f : picked_.front().files) decoder_->lend(f.bytes);
  results_ = library_.addKeptElsewhere(picked_, [](const std::string& id, const std::string& file,
                                                   const SongFile& given, std::string*) {
    kes_js_keep_audio((id + "/" + file).c_str(), given.bytes.data(),
                      static_cast<double>(given.bytes.size()),
                      given.held ? given.held->handle : -1);
    return true;
  });
  wanted_ = decoder_->takeWanted();
  // Every audio file is asked for in the first run; a second run needs nothing more.
  if (++runs_ == 1 && !wanted_.empty()) {
    handed_.resize(wanted_.size());
    handedChannels_.assign(wanted_.size(), 0);
    return static_cast<int>(wanted_.size());
  }
  wanted_.clear();
  picked_.clear();
  decoder_->clear();
  return 0;
}

const HandedDecoder::Wanted* WebSongs::wanted(int i) const {
  return i >= 0 && i < static_cast<int>(wanted_.size()) ? &wanted_[static_cast<std::size_t>(i)]
                                                        : nullptr;
}

namespace {

// Why a sound of this shape is refused, empty when it is not.
std::string refusalOf(std::size_t frames, int channels) {
  if (channels < 1 || channels > kMaxSongChannels)
    return std::to_string(channels) + " channels (at most " + std::to_string(kMaxSongChannels) +
           ")";
  if (static_cast<double>(frames) > kMaxSongSeconds * kSampleRate) return "over an hour long";
  if (frames == 0) return "no sound in it";
  return "";
}

// The songs' decoder's charts (see WebSongs::handCharts); nothing when they are not sound.
std::optional<ChartedSound> chartsOf(std::size_t frames, const double* numbers, std::size_t count) {
  ChartedSound out;
  out.frames = frames;
  std::size_t at = 0;
  for (auto& notes : out.notes) {
    if (!numbers || at >= count) return std::nullopt;
    const double n = numbers[at++];
    if (!(n >= 0) || n != std::floor(n) || n > static_cast<double>(count - at) / 2)
      return std::nullopt;
    notes.resize(static_cast<std::size_t>(n));
    for (SongNote& note : notes) {
      const double seconds = numbers[at++], lane = numbers[at++];
      if (!std::isfinite(seconds) || seconds < 0 || !(lane >= 1 && lane <= 5) ||
          lane != std::floor(lane))
        return std::nullopt;
      note = {seconds, static_cast<int>(lane)};
    }
  }
  if (at != count) return std::nullopt;
  return out;
}

}  // namespace

std::int16_t* WebSongs::handSound(int i, std::size_t frames, int channels) {
  if (!wanted(i)) return nullptr;
  const auto at = static_cast<std::size_t>(i);
  if (const std::string why = refusalOf(frames, channels); !why.empty()) {
    handError(i, why);
    return nullptr;
  }
  handed_[at].emplace();
  handed_[at]->samples.assign(frames, 0);
  handedChannels_[at] = channels;
  return handed_[at]->samples.data();
}

void WebSongs::trimSound(int i, std::size_t frames) {
  if (!wanted(i) || static_cast<std::size_t>(i) >= handed_.size()) return;
  auto& h = handed_[static_cast<std::size_t>(i)];
  // Never longer: the room was the most the file could give. (No copy: the room stays.)
  if (h && frames < h->samples.size()) h->samples.resize(frames);
}

void WebSongs::handError(int i, const std::string& why) {
  if (!wanted(i)) return;
  DecodedAudio d;
  d.error = why;
  decoder_->hand(wanted_[static_cast<std::size_t>(i)].key, std::move(d));
  if (static_cast<std::size_t>(i) < handed_.size()) handed_[static_cast<std::size_t>(i)].reset();
}

void WebSongs::handCharts(int i, std::size_t frames, int channels, const double* numbers,
                          std::size_t count) {
  if (!wanted(i) || !wanted(i)->toChart) return;
  if (const std::string why = refusalOf(frames, channels); !why.empty()) {
    handError(i, why);
    return;
  }
  auto charts = chartsOf(frames, numbers, count);
  if (!charts) {
    handError(i, "the songs' decoder's charts are not sound");
    return;
  }
  DecodedAudio d;
  d.sourceRate = kSampleRate;
  d.sourceChannels = channels;
  d.charted = std::make_shared<const ChartedSound>(std::move(*charts));
  decoder_->hand(wanted_[static_cast<std::size_t>(i)].key, std::move(d));
  if (static_cast<std::size_t>(i) < handed_.size()) handed_[static_cast<std::size_t>(i)].reset();
}

void WebSongs::finishAdd(bool stored) {
  std::vector<std::string> lines;
  bool any = false;
  for (const AddResult& r : results_) {
    if (r.song && !stored) {
      // The song's folder goes again: the library is as it was before the pick.
      library_.library().remove(r.song->id);
      const std::string title = r.song->title.empty() ? r.song->id : r.song->title;
      lines.push_back("Not added: " + title +
                      ": the browser refused to store its audio (its storage may be full)");
      continue;
    }
    lines.push_back(addedLine(r));
    for (const std::string& w : r.warnings) std::fprintf(stderr, "kestrune: %s\n", w.c_str());
    any |= r.song.has_value();
  }
  for (const std::string& l : lines) std::printf("kestrune: %s\n", l.c_str());
  if (any) library_.announce();
  results_.clear();
  flushStorage();
  say_(lines.empty() ? std::string("No song was found in what was picked") : dropSummary(lines));
}

std::string WebSongs::listing() const {
  std::string out;
  for (const SongInfo& song : library_.library().list())
    out += song.id + "\t" + (song.title.empty() ? song.id : song.title) + "\n";
  return out;
}

bool WebSongs::holds(const std::string& id) const {
  // Only a song id's shape: no name from the page reaches outside the library.
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (id.size() != 12 || !std::all_of(id.begin(), id.end(), hex)) return false;
  std::error_code ec;
  return std::filesystem::exists(library_.library().folder() / id, ec);
}

std::string WebSongs::removeSong(const std::string& id) {
  const auto song = library_.library().find(id);
  if (!song) {
    say_("Not removed: no such song in the library");
    return "";
  }
  std::string title = song->title.empty() ? song->id : song->title;
  std::string why;
  if (!library_.library().remove(id, &why)) {
    std::fprintf(stderr, "kestrune: %s\n", why.c_str());
    say_("Not removed: " + title + ": " + why);
    return "";
  }
  // Its decoded sound goes too: nothing plays it from now on.
  std::erase_if(decoded_, [&](const auto& d) { return library_.trackId(d.first) == id; });
  library_.announce();
  flushStorage();
  std::printf("kestrune: removed song %s (%s)\n", id.c_str(), title.c_str());
  say_("Removed: " + title);
  return title;
}

std::shared_ptr<const Pcm> WebSongs::track(int index) {
  for (const auto& [i, pcm] : decoded_)
    if (i == index) return pcm;
  if (loading_.count(index)) return nullptr;
  const std::string id = library_.trackId(index);
  const auto song = id.empty() ? std::nullopt : library_.library().find(id);
  if (!song) {
    songFailed(index, "no such song");
    return decoded_.back().second;
  }
  std::string files;
  for (const std::string& f : song->audio) files += (files.empty() ? "" : "\n") + f;
  loading_[index].parts.resize(song->audio.size());
  kes_js_load_song(index, id.c_str(), files.c_str());
  return nullptr;
}

std::int16_t* WebSongs::songPart(int index, int part, int parts, std::size_t frames) {
  auto it = loading_.find(index);
  if (it == loading_.end() || part < 0 || part >= parts ||
      static_cast<std::size_t>(parts) != it->second.parts.size() ||
      static_cast<double>(frames) > kMaxSongSeconds * kSampleRate)
    return nullptr;
  Pcm& p = it->second.parts[static_cast<std::size_t>(part)];
  p.samples.assign(frames, 0);
  return p.samples.data();
}

void WebSongs::trimPart(int index, int part, std::size_t frames) {
  auto it = loading_.find(index);
  if (it == loading_.end() || part < 0 || static_cast<std::size_t>(part) >= it->second.parts.size())
    return;
  auto& samples = it->second.parts[static_cast<std::size_t>(part)].samples;
  if (frames < samples.size()) samples.resize(frames);
}

void WebSongs::songReady(int index) {
  auto it = loading_.find(index);
  if (it == loading_.end()) return;
  std::vector<Pcm> parts = std::move(it->second.parts);
  loading_.erase(it);
  std::vector<const Pcm*> ptrs;
  ptrs.reserve(parts.size());
  for (const Pcm& p : parts) ptrs.push_back(&p);
  auto pcm = std::make_shared<const Pcm>(parts.size() == 1 ? std::move(parts.front())
                                                           : mixStems(ptrs.data(), ptrs.size()));
  std::printf("kestrune: song audio ready: %.1f s\n", pcm->seconds());
  if (decoded_.size() >= kKeepDecoded) decoded_.erase(decoded_.begin());
  decoded_.emplace_back(index, std::move(pcm));
}

void WebSongs::songFailed(int index, const std::string& why) {
  loading_.erase(index);
  std::fprintf(stderr, "kestrune: the song's audio cannot be played: %s\n", why.c_str());
  // (The browser may have cleared its storage: the player can add the song again.)
  say_("This song cannot be played: " + why);
  // Silence of no length: the level has nothing to wait for.
  if (decoded_.size() >= kKeepDecoded) decoded_.erase(decoded_.begin());
  decoded_.emplace_back(index, std::make_shared<const Pcm>());
}

}  // namespace kes::web

extern "C" {
// The page's calls (songs.js): see WebSongs.
kes::web::WebSongs* kesWebSongs = nullptr;

EMSCRIPTEN_KEEPALIVE int kes_songs_rate() { return kes::kSampleRate; }
EMSCRIPTEN_KEEPALIVE int kes_songs_ready() { return kesWebSongs ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void kes_songs_begin() {
  if (kesWebSongs) kesWebSongs->beginAdd();
}
EMSCRIPTEN_KEEPALIVE char* kes_songs_file(const char* name, double bytes) {
  if (!kesWebSongs || !name || !(bytes >= 0)) return nullptr;
  return kesWebSongs->addFile(name, static_cast<std::size_t>(bytes));
}
EMSCRIPTEN_KEEPALIVE int kes_songs_kept_where_it_lies(const char* name) {
  return name && kes::web::WebSongs::keptWhereItLies(name) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE char* kes_songs_hash_room() {
  return kesWebSongs ? kesWebSongs->hashRoom() : nullptr;
}
EMSCRIPTEN_KEEPALIVE void kes_songs_hash_slice(double bytes) {
  if (kesWebSongs && bytes > 0) kesWebSongs->hashSlice(static_cast<std::size_t>(bytes));
}
EMSCRIPTEN_KEEPALIVE int kes_songs_held_file(const char* name, double bytes, int handle) {
  if (!kesWebSongs || !name || !(bytes >= 0)) return 0;
  return kesWebSongs->addHeldFile(name, static_cast<std::size_t>(bytes), handle) ? 1 : 0;
}
// The handle of a wanted held file, -1 for one whose bytes are in the game's memory.
EMSCRIPTEN_KEEPALIVE int kes_songs_wanted_held(int i) {
  const auto* w = kesWebSongs ? kesWebSongs->wanted(i) : nullptr;
  return w && w->held ? w->held->handle : -1;
}
EMSCRIPTEN_KEEPALIVE int kes_songs_run() { return kesWebSongs ? kesWebSongs->runAdd() : 0; }
EMSCRIPTEN_KEEPALIVE const char* kes_songs_wanted_name(int i) {
  const auto* w = kesWebSongs ? kesWebSongs->wanted(i) : nullptr;
  return w ? w->name.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE const char* kes_songs_wanted_bytes(int i) {
  const auto* w = kesWebSongs ? kesWebSongs->wanted(i) : nullptr;
  return w ? w->bytes().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE double kes_songs_wanted_size(int i) {
  const auto* w = kesWebSongs ? kesWebSongs->wanted(i) : nullptr;
  return w ? static_cast<double>(w->bytes().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE std::int16_t* kes_songs_sound(int i, double frames, int channels) {
  if (!kesWebSongs || !(frames >= 0)) return nullptr;
  return kesWebSongs->handSound(i, static_cast<std::size_t>(frames), channels);
}
// Whether a wanted file is to be charted by the songs' decoder (handed in by kes_songs_charted).
EMSCRIPTEN_KEEPALIVE int kes_songs_wanted_to_chart(int i) {
  const auto* w = kesWebSongs ? kesWebSongs->wanted(i) : nullptr;
  return w && w->toChart ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void kes_songs_charted(int i, double frames, int channels,
                                            const double* numbers, int count) {
  if (!kesWebSongs) return;
  if (!(frames >= 0) || count < 0) {
    kesWebSongs->handError(i, "the songs' decoder's charts are not sound");
    return;
  }
  // (A length past any song's is refused as over an hour, and never overflows here.)
  kesWebSongs->handCharts(i, static_cast<std::size_t>(std::min(frames, 1e15)), channels, numbers,
                          static_cast<std::size_t>(count));
}
EMSCRIPTEN_KEEPALIVE void kes_songs_sound_length(int i, double frames) {
  if (kesWebSongs && frames >= 0) kesWebSongs->trimSound(i, static_cast<std::size_t>(frames));
}
EMSCRIPTEN_KEEPALIVE void kes_song_part_length(int index, int part, double frames) {
  if (kesWebSongs && frames >= 0)
    kesWebSongs->trimPart(index, part, static_cast<std::size_t>(frames));
}
EMSCRIPTEN_KEEPALIVE void kes_songs_sound_failed(int i, const char* why) {
  if (kesWebSongs) kesWebSongs->handError(i, why ? why : "not audio");
}
EMSCRIPTEN_KEEPALIVE void kes_songs_finish(int stored) {
  if (kesWebSongs) kesWebSongs->finishAdd(stored != 0);
}
EMSCRIPTEN_KEEPALIVE std::int16_t* kes_song_part(int index, int part, int parts, double frames) {
  if (!kesWebSongs || !(frames >= 0)) return nullptr;
  return kesWebSongs->songPart(index, part, parts, static_cast<std::size_t>(frames));
}
EMSCRIPTEN_KEEPALIVE const char* kes_songs_list() {
  static std::string listed;
  listed = kesWebSongs ? kesWebSongs->listing() : std::string();
  return listed.c_str();
}
EMSCRIPTEN_KEEPALIVE int kes_songs_holds(const char* id) {
  return kesWebSongs && id && kesWebSongs->holds(id) ? 1 : 0;
}
// The title of the song removed, empty when it was not (the player was told why).
EMSCRIPTEN_KEEPALIVE const char* kes_songs_remove(const char* id) {
  static std::string removed;
  removed = kesWebSongs && id ? kesWebSongs->removeSong(id) : std::string();
  return removed.c_str();
}
EMSCRIPTEN_KEEPALIVE void kes_song_ready(int index) {
  if (kesWebSongs) kesWebSongs->songReady(index);
}
EMSCRIPTEN_KEEPALIVE void kes_song_failed(int index, const char* why) {
  if (kesWebSongs) kesWebSongs->songFailed(index, why ? why : "unknown");
}
}  // extern "C"
