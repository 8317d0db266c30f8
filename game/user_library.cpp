/*
 * Stands between the stored song library and the game: it lists songs as rows with sound indexes,
 * cover sprites, lanes and records, and later answers for audio and pictures by those same indexes
 * and sprites. One mutex guards the track and cover tables, whose entries are added or updated
 * here but not removed, so what a row hands out can be looked up afterwards. SongAdder feeds
 * dropped files in from its own thread, and the wrappers at the end let a renderer try a song's
 * cover before the game's art.
 */
#include "game/user_library.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "game/made_charts.hpp"
#include "platform/png.hpp"
#include "platform/utf8_path.hpp"

namespace kes {

UserLibrary::UserLibrary(const std::filesystem::path& dataDir,
                         std::shared_ptr<const AudioDecoder> decoder)
    : library_(dataDir, std::move(decoder)) {}

// A song without charts of its own gets them made from its audio.
AddOptions UserLibrary::addOptions() {
  AddOptions options;
  options.maker = makeSongChartMaker();
  return options;
}

// A song seen again keeps its index and only has its length refreshed. Indexes are dealt out in
// order, so index minus kUserTrackBase is the place in byIndex_, which the lookups by index depend
// on.
int UserLibrary::trackOf(const std::string& id, double seconds) {
  std::lock_guard lock(mutex_);
  if (auto it = tracks_.find(id); it != tracks_.end()) {
    byIndex_[static_cast<std::size_t>(it->second - kUserTrackBase)].seconds = seconds;
    return it->second;
  }
  // More songs in one run than there are sound slots: the rest stay silent.
  if (static_cast<int>(byIndex_.size()) >= kUserTrackSlots) return -1;
  const int index = kUserTrackBase + static_cast<int>(byIndex_.size());
  byIndex_.push_back({id, seconds});
  tracks_[id] = index;
  return index;
}

std::vector<UserSongRow> UserLibrary::rows() {
  std::vector<UserSongRow> out;
  for (const SongInfo& s : library_.list()) {
    UserSongRow r;
    r.id = s.id;
    r.title = s.title.empty() ? s.id : s.title;
    r.seconds = s.seconds;
    r.track = trackOf(s.id, s.seconds);
    r.colour = songColour(s.id);
    r.cover = coverOf(s);
    for (int d = 0; d < kSongDifficulties; ++d) {
      const auto i = static_cast<std::size_t>(d);
      // The chart's own key count (a 4-key chart that uses three lanes still plays on four).
      const SongChartInfo& c = s.charts[i];
      // Zero lanes stands for no chart. The notes are fetched and measured only when a chart with
      // notes states no key count.
      r.lanes[i] = c.notes == 0 ? 0 : c.lanes > 0 ? c.lanes : chartLanes(notes(s.id, d));
      r.records[i] = library_.record(s.id, d);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// A cover the game can show: a PNG file (the one picture format it reads).
const SpriteInfo* UserLibrary::coverOf(const SongInfo& song) {
  if (song.cover.empty()) return nullptr;
  const std::filesystem::path file = library_.folder() / song.id / song.cover;
  std::array<char, 8> head{};
  std::ifstream in(file, std::ios::binary);
  constexpr std::array<char, 8> kPng{'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
  // A file shorter than eight bytes fails the read and counts as no cover.
  if (!in.read(head.data(), head.size()) || head != kPng) return nullptr;
  // Taken only now, so the lock is not held while the file is being read.
  std::lock_guard lock(mutex_);
  std::unique_ptr<Cover>& c = covers_[song.id];
  if (!c) {
    // Held by pointer so that the sprite's address, which rows carry and coverImage() compares,
    // stays the same as the table grows.
    c = std::make_unique<Cover>();
    // Must be set before the sprite, which is given this string's characters as its name.
    c->name = "cover_" + song.id;
    c->sprite = SpriteInfo{c->name.c_str(),  kCoverSide, kCoverSide, 1,          kCoverSide / 2.0,
                           kCoverSide / 2.0, 0,          0,          kCoverSide, kCoverSide};
  }
  // Renewed each time: a song's cover may be another file now, while its sprite stays the same.
  c->file = file;
  return &c->sprite;
}

std::optional<Image> UserLibrary::coverImage(const SpriteInfo& sprite) const {
  std::filesystem::path file;
  {
    // Covers the lookup alone; reading and scaling the picture happen after it is released.
    std::lock_guard lock(mutex_);
    const std::string_view name = sprite.name ? sprite.name : "";
    if (name.rfind("cover_", 0) != 0) return std::nullopt;
    auto it = covers_.find(std::string(name.substr(6)));
    // The address must match too, so another sprite that merely has a cover's name is left to the
    // art.
    if (it == covers_.end() || &it->second->sprite != &sprite) return std::nullopt;
    file = it->second->file;
  }
  std::optional<Image> picture = readPng(pathToUtf8(file));
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    // A damaged picture shows as a plain grey square rather than nothing at all.
    Image grey{kCoverSide, kCoverSide, {}};
    grey.rgba.assign(static_cast<std::size_t>(kCoverSide) * kCoverSide * 4, 90);
    return grey;
  }
  return fitSquare(*picture, kCoverSide);
}

std::vector<UserNote> UserLibrary::notes(const std::string& id, int difficulty) {
  std::vector<UserNote> out;
  for (const SongNote& n : library_.notes(id, difficulty)) out.push_back({n.seconds, n.lane});
  return out;
}

bool UserLibrary::saveRecord(const std::string& id, int difficulty, double score) {
  return library_.saveRecord(id, difficulty, score);
}

bool UserLibrary::saveChart(const std::string& id, int difficulty, const std::string& text) {
  return library_.saveChart(id, difficulty, text);
}

std::vector<std::string> UserLibrary::add(const std::vector<SongInput>& inputs) {
  std::vector<std::string> lines;
  bool any = false;
  for (const AddResult& r : library_.add(inputs, addOptions())) {
    lines.push_back(addedLine(r));
    any |= r.song.has_value();
  }
  // Raised once the library has finished adding, and only if at least one input became a song.
  if (any) changed_.store(true);
  return lines;
}

// Unlike add(), gives the results back unworded and leaves changed_ as it was.
std::vector<AddResult> UserLibrary::addKeptElsewhere(const std::vector<SongInput>& inputs,
                                                     decltype(AddOptions::keepAudio) keepAudio) {
  AddOptions options = addOptions();
  options.keepAudio = std::move(keepAudio);
  return library_.add(inputs, options);
}

// Gives a copy of the id, since the table may grow and move once the lock is released. An index
// outside the table gives an empty string.
std::string UserLibrary::trackId(int index) const {
  std::lock_guard lock(mutex_);
  const int slot = index - kUserTrackBase;
  if (slot < 0 || slot >= static_cast<int>(byIndex_.size())) return {};
  return byIndex_[static_cast<std::size_t>(slot)].id;
}

// trackId() has released the lock by the time the song is decoded, so other lookups need not wait
// for it. An unknown index or a song without decoded sound gives an empty sound, not a null
// pointer.
std::shared_ptr<const Pcm> UserLibrary::trackAudio(int index) const {
  const std::string id = trackId(index);
  if (id.empty()) return std::make_shared<const Pcm>();
  DecodedAudio a = library_.audio(id);
  if (!a.pcm) return std::make_shared<const Pcm>();
  return std::make_shared<const Pcm>(std::move(*a.pcm));
}

double UserLibrary::trackSeconds(int index) const {
  std::lock_guard lock(mutex_);
  const int slot = index - kUserTrackBase;
  if (slot < 0 || slot >= static_cast<int>(byIndex_.size())) return -1;
  return byIndex_[static_cast<std::size_t>(slot)].seconds;
}

std::string addedLine(const AddResult& r) {
  // dropSummary() counts the lines that begin with "Added", so the opening words of both kinds of
  // line have to stay distinct.
  if (!r.song) return "Not added: " + r.error;
  std::string charted;
  for (int d = 0; d < kSongDifficulties; ++d)
    if (r.song->charts[static_cast<std::size_t>(d)].notes > 0)
      charted += std::string(charted.empty() ? "" : ", ") +
                 kSongDifficultyNames[static_cast<std::size_t>(d)];
  const std::string title = r.song->title.empty() ? r.song->id : r.song->title;
  return "Added: " + title + (charted.empty() ? " (no charts yet)" : " (" + charted + ")");
}

namespace {
// Several loose files are read into memory to form one song; past this they are handed over
// by path, each for itself, and the library says what it makes of them.
constexpr std::uintmax_t kMaxDropBytes = 1u << 30;

std::optional<std::string> readWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  // Copying an empty file sets the fail bit on ss, not on in, so it comes back as an empty string
  // and not as a failure.
  ss << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  return std::move(ss).str();
}
}  // namespace

Image fitSquare(const Image& src, int side) {
  // The middle square of the picture, each target pixel the mean of the source pixels under it.
  const int square = std::min(src.width, src.height);
  // A picture of 300 by 200 gives a square of 200 with left 50 and top 0. The picture must be at
  // least one pixel each way, which coverImage() checks first.
  const int left = (src.width - square) / 2, top = (src.height - square) / 2;
  Image out{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4)};
  for (int y = 0; y < side; ++y) {
    // At least one source row is taken even when enlarging: from a square of 2 to a side of 4,
    // rows 0 to 3 read source rows 0, 0, 1, 1. It also keeps the count divided by below above
    // zero.
    const int y0 = top + y * square / side, y1 = std::max(y0 + 1, top + (y + 1) * square / side);
    for (int x = 0; x < side; ++x) {
      const int x0 = left + x * square / side;
      const int x1 = std::max(x0 + 1, left + (x + 1) * square / side);
      std::array<std::uint64_t, 4> sum{};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (std::size_t ch = 0; ch < 4; ++ch)
            sum[ch] += src.rgba[(static_cast<std::size_t>(sy) * src.width + sx) * 4 + ch];
      const auto n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
      for (std::size_t ch = 0; ch < 4; ++ch)
        out.rgba[(static_cast<std::size_t>(y) * side + x) * 4 + ch] =
            static_cast<std::uint8_t>(sum[ch] / n);
    }
  }
  return out;
}

// Two or more plain files are joined into one song. A single path, a folder among them, too many
// bytes or a file that cannot be read sends the whole drop by path instead, each path for itself.
std::vector<SongInput> dropInputs(const std::vector<std::filesystem::path>& paths) {
  std::vector<SongInput> byPath;
  byPath.reserve(paths.size());
  for (const std::filesystem::path& p : paths) byPath.push_back(SongInput::fromPath(p));
  if (paths.size() < 2) return byPath;
  std::error_code ec;
  std::uintmax_t total = 0;
  for (const std::filesystem::path& p : paths) {
    if (!std::filesystem::is_regular_file(p, ec)) return byPath;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    // Compared by subtraction so that no sum can overflow; total stays within the limit, so the
    // difference is not negative. With 700 MiB counted, 324 MiB are left, and a file of 400 MiB
    // sends the drop by path.
    if (ec || size > kMaxDropBytes - total) return byPath;
    total += size;
  }
  std::vector<SongFile> files;
  for (const std::filesystem::path& p : paths) {
    std::optional<std::string> bytes = readWhole(p);
    if (!bytes) return byPath;
    files.push_back({pathToUtf8(p.filename()), std::move(*bytes)});
  }
  return {SongInput::fromFiles(std::move(files))};
}

std::string dropSummary(const std::vector<std::string>& lines) {
  if (lines.empty()) return "Not added: no song found";
  if (lines.size() == 1) return lines.front();
  std::size_t added = 0;
  // Tested at the start of the line only. Three lines of which two begin so give "Added 2 of 3
  // songs".
  for (const std::string& l : lines) added += l.rfind("Added", 0) == 0 ? 1 : 0;
  return "Added " + std::to_string(added) + " of " + std::to_string(lines.size()) + " songs";
}

// The thread enters run() at once, so worker_ must be declared after the members run() uses:
// members are built in the order of declaration.
SongAdder::SongAdder(UserLibrary& library, Tell tell)
    : library_(library), tell_(std::move(tell)), worker_([this] { run(); }) {}

SongAdder::~SongAdder() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot check it, miss the wake-up and sleep on. A drop in
    // hand is finished before join() returns; drops still queued are not started.
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SongAdder::add(std::vector<std::string> paths) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(paths));
  }
  wake_.notify_all();
}

void SongAdder::wait() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, since run() takes a drop off the queue before it works on it.
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void SongAdder::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    std::vector<std::string> drop = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // Released for the work, so that add() can queue more drops while songs are being read.
    lock.unlock();
    std::vector<std::filesystem::path> paths;
    paths.reserve(drop.size());
    for (const std::string& p : drop) paths.push_back(pathFromUtf8(p));
    const std::string line = dropSummary(library_.add(dropInputs(paths)));
    // Called on the worker thread without the lock, and before busy_ falls, so wait() returns only
    // after the line has been told.
    if (tell_) tell_(line);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

SpriteSource withSongCovers(LibraryOf library, SpriteSource art) {
  return [library = std::move(library), art = std::move(art)](const SpriteInfo& s) {
    // Asked for at each draw, so the library may come or go between draws; without one the art is
    // used.
    const UserLibrary* songs = library();
    std::optional<Image> cover = songs ? songs->coverImage(s) : std::nullopt;
    return cover ? std::move(*cover) : art(s);
  };
}

SpriteFrameSource withSongCoverFrames(LibraryOf library, SpriteFrameSource art) {
  return [library = std::move(library), art = std::move(art)](const SpriteInfo& s, int frame) {
    const UserLibrary* songs = library();
    std::optional<Image> cover = songs ? songs->coverImage(s) : std::nullopt;
    // A cover is a single picture, so the frame number matters only to the art.
    return cover ? std::move(*cover) : art(s, frame);
  };
}

}  // namespace kes
