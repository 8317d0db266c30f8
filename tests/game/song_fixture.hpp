#pragma once
// Songs of the player's own for the tests: a few seconds of tone written as a WAV file, added to
// a fresh data folder's library, with charts given as (tick, lane) entries in the recorder's
// text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "assets/music/wav.hpp"
#include "charts/chart_text.hpp"
#include "songs/library.hpp"
#include "songs/sndfile_decoder.hpp"
#include "tests/support/data_dir.hpp"

namespace kes::test {

// Entries of a chart: ticks at 60 a second and lane codes 1-5 from the left.
using Entries = std::vector<std::pair<long long, int>>;

inline std::string chartText(const Entries& entries) {
  ChartText c;
  c.Alarm_.assign(1, "");
  c.Nota_.assign(1, "");
  for (const auto& [tick, lane] : entries) {
    c.Alarm_.push_back(sixDecimalText(tick));
    c.Nota_.push_back(sixDecimalText(lane));
  }
  return recorderText("song.txt", c);
}

// A tone of `hz` (so each song's audio, and id, is its own) lasting `seconds`.
inline Pcm tone(double hz, double seconds) {
  Pcm p;
  p.samples.resize(static_cast<std::size_t>(seconds * p.sampleRate));
  for (std::size_t i = 0; i < p.samples.size(); ++i)
    p.samples[i] = static_cast<std::int16_t>(
        8000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / p.sampleRate));
  return p;
}

struct AddedSong {
  std::string id, title;
};

// Adds a song to the library of `dataDir` from a WAV file written beside it (outside the data
// folder), then gives it the charts of the difficulties that have entries.
inline AddedSong addSong(const std::filesystem::path& dataDir, const std::string& name, double hz,
                         double seconds, const std::array<Entries, 3>& charts = {}) {
  const std::filesystem::path src = dataDir.parent_path() / (dataDir.filename().string() + "-src");
  std::filesystem::create_directories(src);
  const std::filesystem::path wav = src / (name + ".wav");
  EXPECT_TRUE(writeWav(wav.string(), tone(hz, seconds)));
  SongLibrary library(dataDir, makeSndfileDecoder());
  std::vector<AddResult> added = library.add({SongInput::fromPath(wav)});
  std::filesystem::remove_all(src);
  if (added.size() != 1 || !added[0].song) {
    ADD_FAILURE() << "song not added: " << (added.empty() ? "nothing" : added[0].error);
    return {};
  }
  const SongInfo& song = *added[0].song;
  for (int d = 0; d < 3; ++d) {
    const Entries& e = charts[static_cast<std::size_t>(d)];
    std::string error;
    if (!e.empty()) {
      EXPECT_TRUE(library.saveChart(song.id, d, chartText(e), &error)) << error;
    }
  }
  return {song.id, song.title};
}

}  // namespace kes::test
