// Five-fret notes.mid: the guitar track by name, each difficulty's key range on five lanes,
// tempo changes, running status, and truncated or lying files.
#include <gtest/gtest.h>

#include <cstdint>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void varLength(std::string& out, std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  out += bytes;
}

std::string chunk(const std::string& type, const std::string& body,
                  std::uint32_t claimed = UINT32_MAX) {
  std::string out = type;
  put(out, claimed == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : claimed, 4);
  return out + body;
}

std::string meta(std::uint32_t delta, int type, const std::string& data) {
  std::string out;
  varLength(out, delta);
  out += "\xFF";
  out.push_back(static_cast<char>(type));
  varLength(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

std::string name(const std::string& text) { return meta(0, 0x03, text); }
std::string endOfTrack() { return meta(0, 0x2F, ""); }
std::string tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
  std::string data;
  put(data, microsPerQuarter, 3);
  return meta(delta, 0x51, data);
}

// A note on with a status byte, or (status 0) in running status.
std::string on(std::uint32_t delta, int status, int key, int velocity) {
  std::string out;
  varLength(out, delta);
  if (status) out.push_back(static_cast<char>(status));
  out.push_back(static_cast<char>(key));
  out.push_back(static_cast<char>(velocity));
  return out;
}

std::string program(std::uint32_t delta) {
  std::string out;
  varLength(out, delta);
  return out + "\xC0\x05";
}

std::string midi(const std::vector<std::string>& tracks, int division = 480) {
  std::string header;
  put(header, 1, 2);
  put(header, static_cast<std::uint32_t>(tracks.size()), 2);
  put(header, static_cast<std::uint32_t>(division), 2);
  std::string out = chunk("MThd", header);
  for (const auto& t : tracks) out += t;
  return out;
}

// 120 BPM (0.5 s a quarter at 480 ticks) until tick 960, then 240 BPM.
std::string tempoTrack() {
  return chunk("MTrk", tempo(0, 500000) + tempo(960, 250000) + endOfTrack());
}
// A bass part first: its notes lie in the same ranges and must not be taken for the guitar.
std::string bassTrack() {
  return chunk("MTrk", name("PART BASS") + on(0, 0x90, 97, 100) + endOfTrack());
}
std::string guitarBody() {
  return name("PART GUITAR") + on(0, 0x90, 96, 100) + on(0, 0, 100, 100)  // Expert chord
         + on(0, 0x80, 96, 0) + on(0, 0x90, 103, 100)                     // a note off; a marker
         + on(480, 0x90, 60, 90)                                          // Easy lane 1
         + on(0, 0, 60, 0)                                                // running-status off
         + program(480)                                                   // one data byte
         + on(0, 0x90, 98, 100) + on(480, 0, 97, 100) + on(0, 0, 88, 64)  // Expert; Hard lane 5
         + meta(0, 0x01, "a text event") + endOfTrack();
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
