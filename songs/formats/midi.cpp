// Five-fret notes.mid: a small standard MIDI file reader of our own, the tempo map and the
// guitar part's note ranges of each difficulty.
#include <algorithm>
#include <cstdint>

#include "songs/formats/formats.hpp"
#include "songs/formats/text.hpp"

namespace kes {

namespace {

// Only the start of a note is kept; its release is not recorded, so notes have no length here.
struct NoteOn {
  std::uint64_t tick;
  int key;
};

// Holds the notes of all difficulties together; they are split by key range only when the charts
// are built.
struct Track {
  std::string name;
  std::vector<NoteOn> notes;
};

struct Tempo {
  std::uint64_t tick;
  double secondsPerQuarter;
};

// Ticks far past any song (a delta that would need ages) end a track.
constexpr std::uint64_t kMaxTick = std::uint64_t{1} << 40;

// The difficulties' lowest keys; each spans five keys, one per lane.
struct Range {
  const char* name;
  int rank;
  int low;
};
constexpr Range kRanges[] = {{"Easy", kRankEasy, 60},
                             {"Medium", kRankMedium, 72},
                             {"Hard", kRankHard, 84},
                             {"Expert", kRankChallenge, 96}};

// Filtering while reading keeps other keys from using up the track's note limit.
bool inRanges(int key) {
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [&](const Range& r) { return key >= r.low && key < r.low + 5; });
}

// A cursor over bytes it does not own. Each read checks left() before moving, so at_ never passes
// the end and left() cannot wrap below zero. A failed big or varLength may already have used up
// some bytes, so there is no going on from the same place.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }
  bool read(std::size_t n, std::string_view& out) {
    if (left() < n) return false;
    out = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }
  bool byte(int& out) {
    if (left() < 1) return false;
    // Without the cast a byte such as 0xFF could come out negative where char is signed, and the
    // status tests would miss it.
    out = static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  bool big(int n, std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < n; ++i) {
      int b = 0;
      if (!byte(b)) return false;
      // The most significant byte comes first: 0x01 0xE0 gives 256 + 224 = 480.
      out = (out << 8) | static_cast<std::uint32_t>(b);
    }
    return true;
  }
  // A variable-length quantity: at most four bytes.
  bool varLength(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int b = 0;
      if (!byte(b)) return false;
      // Seven bits come from each byte, and a set top bit means another follows: 0x81 0x48 gives 1
      // * 128 + 72 = 200. Four bytes make 28 bits at most, so the result cannot overflow.
      out = (out << 7) | static_cast<std::uint32_t>(b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Reads one track's events; false when it ends early (what was read is kept).
bool readTrack(std::string_view data, Track& track, std::vector<Tempo>& tempos) {
  // The cursor covers this track's bytes only, so a bad length inside it cannot run into the next
  // track.
  Reader in(data);
  std::uint64_t tick = 0;
  int status = 0;
  while (in.left() > 0) {
    std::uint32_t delta = 0;
    if (!in.varLength(delta)) return false;
    // Events store the gap since the one before; the sum is the absolute tick. Testing it at each
    // event stops the sum long before 64 bits could overflow.
    tick += delta;
    if (tick > kMaxTick) return false;
    int first = 0;
    if (!in.byte(first)) return false;
    if (first == 0xFF) {
      int type = 0;
      std::uint32_t length = 0;
      std::string_view body;
      if (!in.byte(type) || !in.varLength(length) || !in.read(length, body)) return false;
      if (type == 0x2F) return true;  // end of track
      if (type == 0x03 && track.name.empty()) track.name = formats::trim(body);
      if (type == 0x51 && body.size() == 3) {
        // A tempo event holds microseconds per quarter note in three bytes: 07 A1 20 is 500000, or
        // 0.5 seconds, which is 120 beats a minute.
        const auto micros =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(body[0])) << 16) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(body[1])) << 8) |
            static_cast<unsigned char>(body[2]);
        if (micros > 0) tempos.push_back({tick, micros / 1e6});
      }
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      std::uint32_t length = 0;
      std::string_view body;
      if (!in.varLength(length) || !in.read(length, body)) return false;
      continue;
    }
    int data1 = first;
    // A byte without its top bit is already data, and the event reuses the last status. After 90
    // 3C 40 (key 60), the bytes 3E 40 behind the next delta start key 62.
    if (first & 0x80) {
      status = first;
      if (!in.byte(data1)) return false;
    } else if (status == 0) {
      return false;  // data without a status to run on
    }
    const int kind = status & 0xF0;
    int data2 = 0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte. Reading a second
    // would swallow the next delta and put the rest of the track out of step.
    if (kind != 0xC0 && kind != 0xD0 && !in.byte(data2)) return false;
    // A note-on with velocity 0 is MIDI's other way to write a note-off, so it must not count as a
    // note.
    if (kind == 0x90 && data2 > 0 && inRanges(data1) && track.notes.size() <= 4 * kMaxChartNotes)
      track.notes.push_back({tick, data1});
  }
  return true;
}

}  // namespace

std::optional<ImportedSong> readFiveFretMidi(std::string_view bytes, std::string& error) {
  Reader in(bytes);
  std::string_view magic;
  std::uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
  // The three fields after the length take six bytes, so a shorter header cannot hold them. The
  // reads depend on running in this order.
  if (!in.read(4, magic) || magic != "MThd" || !in.big(4, headerLength) || headerLength < 6 ||
      !in.big(2, format) || !in.big(2, trackCount) || !in.big(2, division)) {
    error = "not a MIDI file (no MThd header)";
    return std::nullopt;
  }
  std::string_view skip;
  // A header may be longer than six bytes; the rest is skipped so that the first track chunk is
  // found.
  in.read(std::min<std::size_t>(headerLength - 6, in.left()), skip);
  // Ticks per quarter note; SMPTE divisions count ticks per second instead.
  double secondsPerTickFixed = 0;
  if (division & 0x8000) {
    // The high byte is the frame rate as a negative number in two's complement: in 0xE728, 0xE7 is
    // 231 and gives 25 frames, 0x28 gives 40 ticks each, so a tick lasts 1 / 1000 second.
    const int fps = 256 - static_cast<int>(division >> 8);
    const int perFrame = static_cast<int>(division & 0xFF);
    if (fps <= 0 || perFrame <= 0) {
      error = "a MIDI time division of 0";
      return std::nullopt;
    }
    secondsPerTickFixed = 1.0 / (fps * perFrame);
  } else if (division == 0) {
    error = "a MIDI time division of 0";
    return std::nullopt;
  }

  ImportedSong song;
  song.format = "mid";
  song.audio = {"song.ogg"};
  std::vector<Track> tracks;
  std::vector<Tempo> tempos;
  // The header's track count is only an upper bound. Asking for 8 bytes left guarantees the
  // chunk's name and length, which is why the next two reads go unchecked.
  for (std::uint32_t t = 0; t < trackCount && in.left() >= 8; ++t) {
    std::string_view chunk;
    std::uint32_t length = 0;
    in.read(4, chunk);
    in.big(4, length);
    if (length > in.left()) {
      song.warnings.push_back("a MIDI track longer than the file read as far as it goes");
      length = static_cast<std::uint32_t>(in.left());
    }
    std::string_view data;
    in.read(length, data);
    // Other chunks are skipped only after their data has been read past, so the next one starts in
    // the right place.
    if (chunk != "MTrk") continue;
    Track track;
    if (!readTrack(data, track, tempos))
      song.warnings.push_back("a truncated MIDI track read as far as it is sound");
    tracks.push_back(std::move(track));
  }

  // The guitar part: by name, else the first track with notes in the difficulties' ranges.
  const Track* guitar = nullptr;
  // The names are tried in order over all tracks, so a "PART GUITAR" wins even behind a "T1 GEMS".
  // A track found by name is kept even without notes, and the song is then refused instead of
  // falling back to another part.
  for (const char* name : {"PART GUITAR", "T1 GEMS"}) {
    for (const auto& track : tracks) {
      if (!guitar && formats::lower(track.name) == formats::lower(name)) guitar = &track;
    }
  }
  for (const auto& track : tracks) {
    if (!guitar && !track.notes.empty()) guitar = &track;
  }
  if (!guitar || guitar->notes.empty()) {
    error = "no guitar part (a track with notes of keys 60-64, 72-76, 84-88 or 96-100)";
    return std::nullopt;
  }

  // Tempos were gathered from all tracks one after another, so they are out of order until sorted.
  // The sort is stable, so of two on one tick the one read last is in force.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
  // Seconds at each tempo change, from 120 beats a minute until the first.
  std::vector<double> startSeconds;
  double time = 0, perQuarter = 0.5;
  std::uint64_t lastTick = 0;
  for (const auto& tempo : tempos) {
    // Each stretch is timed with the tempo before the change: at 480 ticks per quarter note, a
    // first change at tick 960 comes at 960 * 0.5 / 480 = 1 second.
    time += static_cast<double>(tempo.tick - lastTick) * perQuarter / division;
    startSeconds.push_back(time);
    lastTick = tempo.tick;
    perQuarter = tempo.secondsPerQuarter;
  }
  auto seconds = [&](std::uint64_t tick) {
    // With an SMPTE division ticks are real time already, and the tempo map is not used.
    if (secondsPerTickFixed > 0) return static_cast<double>(tick) * secondsPerTickFixed;
    const auto it = std::upper_bound(tempos.begin(), tempos.end(), tick,
                                     [](std::uint64_t t, const Tempo& x) { return t < x.tick; });
    if (it == tempos.begin()) return static_cast<double>(tick) * 0.5 / division;
    // The last change at or before the tick is in force. Ticks before the first change returned
    // above, so the index cannot go below 0.
    const auto i = static_cast<std::size_t>(it - tempos.begin()) - 1;
    return startSeconds[i] +
           static_cast<double>(tick - tempos[i].tick) * tempos[i].secondsPerQuarter / division;
  };

  for (const auto& range : kRanges) {
    ImportedChart chart;
    chart.name = range.name;
    chart.rank = range.rank;
    chart.keys = 5;
    for (const auto& note : guitar->notes) {
      if (note.key >= range.low && note.key < range.low + 5) {
        // The key's distance from the range's lowest is the lane: key 98 in Expert, which starts
        // at 96, is lane 2.
        chart.notes.push_back({seconds(note.tick), note.key - range.low});
        if (chart.notes.size() > kMaxChartNotes) break;
      }
    }
    // A difficulty without notes gets no chart, so it cannot be chosen or picked.
    if (!chart.notes.empty()) song.charts.push_back(std::move(chart));
  }
  if (!formats::finishSong(song, error)) return std::nullopt;
  return song;
}

}  // namespace kes
