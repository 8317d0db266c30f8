// Adding songs: the inputs gathered into files, the songs found among them, each built in a
// temporary folder of the library and renamed into place whole.
#include <algorithm>
#include <random>

#include "platform/atomic_write.hpp"
#include "songs/gather.hpp"
#include "songs/library.hpp"
#include "songs/song_chart.hpp"
#include "songs/store.hpp"

namespace kes {
namespace {

// A temporary folder inside the library: the only place an add writes before its rename.
std::filesystem::path freshTemporary(const std::filesystem::path& songsDir) {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  return songsDir / (".adding-" + std::to_string(rng()));
}

class Building {
 public:
  explicit Building(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~Building() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  Building(const Building&) = delete;
  Building& operator=(const Building&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  void keep() { dir_.clear(); }

 private:
  std::filesystem::path dir_;
};

std::string refusal(const std::string& origin, const std::string& why) {
  return origin + ": " + why;
}

AddResult storeSong(const std::filesystem::path& songsDir_, const AudioDecoder* decoder_,
                    FoundSong& song, const AddOptions& options);

}  // namespace

std::vector<AddResult> SongLibrary::add(const std::vector<SongInput>& inputs,
                                        const AddOptions& options) const {
  std::vector<AddResult> results;
  if (songsDir_.empty()) {
    for (std::size_t i = 0; i < inputs.size(); ++i)
      results.push_back({std::nullopt, "no data folder: the song cannot be kept", {}});
    return results;
  }
  for (const SongInput& input : inputs) {
    std::string error;
    auto found = findSongs(input, options, error);
    if (!found) {
      results.push_back({std::nullopt, error, {}});
      continue;
    }
    for (FoundSong& song : found->songs) {
      AddResult r;
      if (!song.error.empty()) {
        r.error = song.error;
        results.push_back(std::move(r));
        continue;
      }
      r = storeSong(songsDir_, decoder_.get(), song, options);
      if (r.song) r.warnings = std::move(song.warnings);
      results.push_back(std::move(r));
    }
  }
  return results;
}

namespace {

AddResult storeSong(const std::filesystem::path& songsDir_, const AudioDecoder* decoder_,
                    FoundSong& song, const AddOptions& options) {
  AddResult r;
  if (!decoder_) {
    r.error = refusal(song.origin, "songs cannot be decoded here");
    return r;
  }
  SongInfo& info = song.info;
  const SongFile& main = *song.audio.front();
  info.id = main.held ? main.held->id : songId(main.bytes);
  std::error_code ec;
  if (std::filesystem::exists(songsDir_ / info.id, ec)) {
    r.error = refusal(song.origin, "already in the library as song " + info.id);
    return r;
  }
  // Decoded whole before anything is written: a song whose audio cannot be played is refused
  // with nothing kept, and its length is known for song.ini.
  // Every part is asked for even after one fails: a decoder that answers later (the browser's
  // page) then learns of all of them at once.
  // A lone audio file to be charted may come back charted where it was decoded, without its
  // samples (stems are mixed here first, so they always come as samples).
  const bool toChart =
      options.maker && song.audio.size() == 1 &&
      std::any_of(song.charts.begin(), song.charts.end(), [](const auto& c) { return !c; });
  std::vector<Pcm> parts;
  std::shared_ptr<const ChartedSound> charted;
  for (const SongFile* f : song.audio) {
    DecodedAudio d = toChart   ? decoder_->decodeToChart(f->name, f->bytes, f->held.get())
                     : f->held ? decoder_->decodeHeld(f->name, *f->held)
                               : decoder_->decode(f->name, f->bytes);
    if (!d.pcm && !d.charted && r.error.empty()) r.error = refusal(song.originOf(*f), d.error);
    if (!r.error.empty()) continue;
    if (d.pcm)
      parts.push_back(std::move(*d.pcm));
    else
      charted = std::move(d.charted);
  }
  if (!r.error.empty()) return r;
  std::vector<const Pcm*> ptrs;
  ptrs.reserve(parts.size());
  for (const Pcm& p : parts) ptrs.push_back(&p);
  // One part is used as it is: a long song's samples are not copied for nothing.
  const Pcm mixed = charted             ? Pcm{}
                    : parts.size() == 1 ? std::move(parts.front())
                                        : mixStems(ptrs.data(), ptrs.size());
  info.seconds = charted ? static_cast<double>(charted->frames) / kSampleRate : mixed.seconds();
  for (int d = 0; d < kSongDifficulties; ++d) {
    auto& notes = song.charts[static_cast<std::size_t>(d)];
    SongChartInfo& c = info.charts[static_cast<std::size_t>(d)];
    if (!notes && options.maker) {
      if (!charted)
        notes = options.maker(mixed, d);
      else if (const auto& made = charted->notes[static_cast<std::size_t>(d)]; !made.empty())
        notes = made;
      if (notes) c = SongChartInfo{"", "made", "", 0, songChartLanes(*notes)};
    }
    if (!notes) {
      c = SongChartInfo{};
      continue;
    }
    c.file = chartFileName(d);
    c.notes = notes->size();
  }

  std::filesystem::create_directories(songsDir_, ec);
  if (ec) {
    r.error = refusal(song.origin, "not added: the library's folder " + songsDir_.string() +
                                       " cannot be made (" + ec.message() + ")");
    return r;
  }
  Building building(freshTemporary(songsDir_));
  std::filesystem::create_directory(building.dir(), ec);
  std::string why;
  auto write = [&](const std::string& name, const std::string& bytes) {
    return why.empty() && writeFileAtomic(building.dir() / name, bytes, &why);
  };
  if (ec) why = ec.message();
  for (std::size_t i = 0; i < song.audio.size(); ++i) {
    if (!options.keepAudio) {
      if (song.audio[i]->held && why.empty()) why = "its audio is not here to be written";
      write(info.audio[i], song.audio[i]->bytes);
    } else if (why.empty() && !options.keepAudio(info.id, info.audio[i], *song.audio[i], &why) &&
               why.empty()) {
      why = "its audio could not be kept";
    }
  }
  if (song.cover) write(info.cover, song.cover->bytes);
  for (int d = 0; d < kSongDifficulties; ++d)
    if (const auto& notes = song.charts[static_cast<std::size_t>(d)])
      write(chartFileName(d), songChartText(*notes, info.seconds));
  if (why.empty() && !writeSongIni(building.dir(), info, &why) && why.empty())
    why = "song.ini could not be written";
  if (why.empty()) {
    std::filesystem::rename(building.dir(), songsDir_ / info.id, ec);
    if (ec) why = ec.message();
  }
  if (!why.empty()) {
    r.error = refusal(song.origin, "not added, the library is as it was: " + why);
    return r;
  }
  building.keep();
  r.song = std::move(info);
  return r;
}

}  // namespace

}  // namespace kes
