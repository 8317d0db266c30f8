// Five-fret notes.mid: the guitar track by name, each difficulty's key range on five lanes,
// tempo changes, running status, and truncated or lying files.
#include <gtest/gtest.h>

#include <cstdint>

#include "songs/formats/formats.hpp"
#include "tests/support/midi_bytes.hpp"

namespace kes {
namespace {

using namespace midi_bytes;

// A bass part first: its notes lie in the same ranges and must not be taken for the guitar.
std::string bassTrack() {
  return chunk("MTrk", name("PART BASS") + on(0, 0x90, 97, 100) + endOfTrack());
}

TEST(FiveFretMidi, GuitarPartTempoChangesAndRanges) {
  std::string error;
  const auto song = readChartFile(
      "notes.mid", midi({tempoTrack(), bassTrack(), chunk("MTrk", guitarBody())}), error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "mid");
  ASSERT_EQ(song->charts.size(), 3u);
  struct Expect {
    const char* name;
    int rank;
    std::vector<std::pair<double, int>> notes;
  };
  // Tick 960 is 1 s; tick 1440 is 1 s + 480 ticks at 0.25 s a quarter.
  const Expect expected[] = {{"Easy", kRankEasy, {{0.5, 0}}},
                             {"Hard", kRankHard, {{1.25, 4}}},
                             {"Expert", kRankChallenge, {{0, 0}, {0, 4}, {1.0, 2}, {1.25, 1}}}};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto& chart = song->charts[c];
    EXPECT_EQ(chart.name, expected[c].name);
    EXPECT_EQ(chart.rank, expected[c].rank);
    EXPECT_EQ(chart.keys, 5);
    ASSERT_EQ(chart.notes.size(), expected[c].notes.size()) << chart.name;
    for (std::size_t i = 0; i < chart.notes.size(); ++i) {
      EXPECT_NEAR(chart.notes[i].seconds, expected[c].notes[i].first, 1e-9) << chart.name << i;
      EXPECT_EQ(chart.notes[i].lane, expected[c].notes[i].second) << chart.name << i;
    }
  }
}

TEST(FiveFretMidi, AnUnnamedTrackWithNotesIsTheGuitar) {
  const std::string track = chunk("MTrk", on(0, 0x90, 73, 100) + endOfTrack());
  std::string error;
  const auto song = readChartFile("notes.mid", midi({tempoTrack(), track}), error);
  ASSERT_TRUE(song) << error;
  ASSERT_EQ(song->charts.size(), 1u);
  EXPECT_EQ(song->charts[0].name, "Medium");
  EXPECT_EQ(song->charts[0].notes[0].lane, 1);
}

TEST(FiveFretMidi, TruncatedOrLyingFilesAreReadForWhatIsSound) {
  const std::string whole = midi({tempoTrack(), chunk("MTrk", guitarBody())});
  // Cut inside the guitar track, after the Easy note: the notes before the cut stay.
  const std::string body = guitarBody();
  const std::string cut = midi({tempoTrack(), chunk("MTrk", body.substr(0, body.find('\xC0')))});
  const std::string cutShort = cut.substr(0, cut.size() - 2);
  // A track that claims four gigabytes.
  const std::string lying = midi({tempoTrack(), chunk("MTrk", body, 0xFFFFFFF0)});
  for (const auto& bytes : {cutShort, lying}) {
    std::string error;
    const auto song = readChartFile("notes.mid", bytes, error);
    ASSERT_TRUE(song) << error;
    EXPECT_FALSE(song->warnings.empty());
    EXPECT_EQ(song->charts.back().name, "Expert");
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string zeroDivision = whole;
  zeroDivision[12] = zeroDivision[13] = 0;
  const Case cases[] = {
      {"not MIDI", "RIFF....WAVE", "not a MIDI file"},
      {"only a header", whole.substr(0, 14), "no guitar part"},
      {"a header cut short", whole.substr(0, 10), "not a MIDI file"},
      {"no notes in the ranges",
       midi({chunk("MTrk", name("PART GUITAR") + on(0, 0x90, 50, 100) + endOfTrack())}),
       "no guitar part"},
      {"a time division of zero", zeroDivision, "division of 0"},
      {"a delta longer than four bytes",
       midi({chunk("MTrk", std::string("\xFF\xFF\xFF\xFF\x7F", 5))}), "no guitar part"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readChartFile("notes.mid", c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.rfind("notes.mid: ", 0), 0u) << c.what;
  }
}

}  // namespace
}  // namespace kes
