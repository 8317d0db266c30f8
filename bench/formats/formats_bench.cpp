// The chart readers on a song of four minutes: a simfile with five charts and tempo changes,
// a 7-key beatmap, and an archive of that simfile with 5 MB of stored audio.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

#include "songs/formats/archive.hpp"
#include "songs/formats/formats.hpp"

namespace {

// 240 s at 150 BPM: 150 measures, sixteenth rows; a tempo change every 8 measures.
std::string longSimfile() {
  std::string text = "#TITLE:Bench;\n#MUSIC:a.ogg;\n#OFFSET:-0.1;\n#BPMS:0=150";
  // Keys are in beats, four to a measure, so m = 8 gives "32=150". Each change keeps 150 BPM: the
  // reader gets more tempo entries while 600 beats still last 240 s.
  for (int m = 8; m < 150; m += 8) text += "," + std::to_string(m * 4) + "=150";
  text += ";\n#STOPS:64=0.1,128=0.1;\n";
  const char* kDifficulties[] = {"Beginner", "Easy", "Medium", "Hard", "Challenge"};
  for (int d = 0; d < 5; ++d) {
    text += std::string("#NOTES:dance-single::") + kDifficulties[d] + ":" + std::to_string(d * 3) +
            "::\n";
    for (int m = 0; m < 150; ++m) {
      for (int r = 0; r < 16; ++r) {
        std::string row = "0000";
        // Halving the step doubles the density with each difficulty: d = 0 fills one row in 16, d
        // = 2 every fourth row, d = 4 all 16. Adding m shifts the column pattern from measure to
        // measure.
        if (r % (16 >> d) == 0) row[(m + r) % 4] = r % 8 == 0 ? '2' : '1';
        text += row + "\n";
      }
      // A comma separates measures; the semicolon after the last one closes the chart's tag.
      text += m + 1 < 150 ? ",\n" : ";\n";
    }
  }
  return text;
}

std::string longBeatmap() {
  std::string text =
      "osu file format v14\n[General]\nAudioFilename: a.mp3\nMode: 3\n[Metadata]\nVersion:Hard\n"
      "[Difficulty]\nCircleSize:7\n[HitObjects]\n";
  // 3000 notes 80 ms apart put the last at 239920 ms, just under four minutes.
  for (int i = 0; i < 3000; ++i) {
    // x runs from 36 to 474 in steps of 73, which lands once in each seventh of the 512-wide
    // playfield, so the notes cycle through all 7 keys.
    text += std::to_string(36 + (i % 7) * 73) + ",192," + std::to_string(i * 80) + ",1,0\n";
  }
  return text;
}

// A stored zip written by hand: the simfile and 5 MB of "audio".
std::string archive(const std::string& chart) {
  struct Entry {
    std::string name, data;
  };
  const Entry entries[] = {{"Bench/bench.sm", chart}, {"Bench/a.ogg", std::string(5 << 20, 'a')}};
  // Appends the low n bytes of v, least significant first, as zip fields require: put(out, 20, 2)
  // adds 20, then 0.
  auto put = [](std::string& out, unsigned long long v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string out, central;
  for (const auto& e : entries) {
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    // Taken before the local header is appended, because the central record must point at the
    // start of that header.
    const auto offset = out.size();
    // Both headers share most fields in the same order, so one pass writes each; the central one
    // has extra fields before and after the shared run.
    for (std::string* to : {&out, &central}) {
      put(*to, to == &out ? 0x04034b50 : 0x02014b50, 4);
      if (to == &central) put(*to, 20, 2);
      put(*to, 20, 2);
      put(*to, 0, 2);
      // Method 0 means stored, which is why the two sizes below are equal.
      put(*to, 0, 2);
      put(*to, 0, 4);
      put(*to, crc, 4);
      put(*to, e.data.size(), 4);
      put(*to, e.data.size(), 4);
      put(*to, e.name.size(), 2);
      put(*to, 0, 2);
      if (to == &central) {
        put(*to, 0, 6);  // comment, disk, internal attributes
        put(*to, 0, 4);
        put(*to, offset, 4);
      }
      *to += e.name;
    }
    // The data follows the local header only; the central directory holds just records.
    out += e.data;
  }
  // The end record needs the directory's start, so this is read before central is appended.
  const auto at = out.size();
  out += central;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  // Entry counts, for this disk and in total; they must match the length of entries.
  put(out, 2, 2);
  put(out, 2, 2);
  put(out, central.size(), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return out;
}

void BM_ReadSimfile(benchmark::State& state) {
  const std::string text = longSimfile();
  for (auto _ : state) {
    std::string error;
    auto song = kes::readChartFile("bench.sm", text, error);
    // A refused chart is reported as an error, so a failed read cannot pass for a fast one.
    if (!song) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(song);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSimfile)->Unit(benchmark::kMillisecond);

void BM_ReadBeatmap(benchmark::State& state) {
  const std::string text = longBeatmap();
  for (auto _ : state) {
    std::string error;
    auto song = kes::readChartFile("bench.osu", text, error);
    if (!song) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(song);
  }
}
BENCHMARK(BM_ReadBeatmap)->Unit(benchmark::kMillisecond);

void BM_ReadArchive(benchmark::State& state) {
  const std::string bytes = archive(longSimfile());
  for (auto _ : state) {
    std::string error;
    auto entries = kes::readZip(bytes, {}, error);
    if (!entries) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(entries);
  }
  // Counts the whole archive, nearly all of it the 5 MB audio entry, so this rate is not
  // comparable with the simfile's.
  state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);

}  // namespace
