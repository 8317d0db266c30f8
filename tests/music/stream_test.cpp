// A track made as it is read: the same samples as the whole render, however it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "assets/music/scores.hpp"
#include "assets/music/synth.hpp"
#include "charts/builtin_charts.hpp"

// Allocations on this thread while `gCounting` is set: the audio thread's reads must make none.
namespace {
thread_local bool gCounting = false;
thread_local int gAllocations = 0;
}  // namespace

// The hooks pair malloc with free on purpose; the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (gCounting) ++gAllocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kes::synth {
namespace {

constexpr std::int64_t kBlock = 2048;

// Level 1's whole track, made once for every test here: drums, chords, bass and lead.
const Score& track() {
  static const Score s = music::scoreOf(builtinTrack(1));
  return s;
}
const Pcm& whole() {
  static const Pcm p = render(track());
  return p;
}

// Reads `n` frames from `r` (fewer at the end) and says where they first differ from the
// whole render at `from`, or -1.
std::int64_t firstDifference(PcmReader& r, std::int64_t from, int n, int* got = nullptr) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(n), 12345);
  const int read = r.read(out.data(), n);
  if (got) *got = read;
  const std::int64_t expected =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(whole().frames()) - from, 0, n);
  if (read != expected) return -2;
  for (int i = 0; i < read; ++i)
    if (out[i] != whole().samples[static_cast<std::size_t>(from + i)]) return from + i;
  return -1;
}

TEST(Stream, ReadInOddChunksItIsTheRenderSampleForSample) {
  const auto s = stream(track());
  ASSERT_EQ(static_cast<std::size_t>(s->frames()), whole().frames());
  ASSERT_GT(s->frames(), 100 * kBlock);
  EXPECT_LT(s->bytes(), whole().frames() * 2 / 10);  // the point of it
  auto r = s->reader();
  const int chunks[] = {1, 7, 2047, 2048, 2049, 333, 4999, 256};
  std::int64_t at = 0;
  for (int k = 0; at < s->frames(); ++k) {
    const int n = chunks[k % std::size(chunks)];
    ASSERT_EQ(firstDifference(*r, at, n), -1) << "chunk of " << n << " from " << at;
    at += n;
  }
  std::int16_t x;
  EXPECT_EQ(r->read(&x, 1), 0);  // at the end: nothing more
}

TEST(Stream, SeeksLandOnTheSameSamplesWhateverTheCheckpointSpacing) {
  const std::int64_t len = static_cast<std::int64_t>(whole().frames());
  struct Case {
    const char* what;
    std::int64_t to;
  };
  // In order, so the reader goes on from where it is as well as back to a kept state.
  const Case cases[] = {
      {"mid-block", 37 * kBlock + 1001},
      {"a little further on", 39 * kBlock + 5},
      {"on a checkpoint", 16 * kBlock * 5},
      {"just before a checkpoint", 16 * kBlock * 7 - 1},
      {"back to the start", 0},
      {"far on", len / 2 + 3},
      {"back a little", len / 2 - 3 * kBlock},
      {"in the last block", len - 700},
      {"the last frame", len - 1},
      {"the end", len},
      {"past the end", len + 5000},
      {"before the start", -40},
  };
  for (int every : {1, 3, kCheckpointBlocks, 16}) {
    const auto s = stream(track(), kAll, every);
    auto r = s->reader();
    for (const Case& c : cases) {
      r->seek(c.to);
      EXPECT_EQ(firstDifference(*r, std::clamp<std::int64_t>(c.to, 0, len), 3000), -1)
          << c.what << ", a checkpoint every " << every << " blocks";
    }
  }
}

TEST(Stream, ReadersNeverAllocateOnceMade) {
  const auto s = stream(track());
  auto r = s->reader();
  std::vector<std::int16_t> out(4096);
  gCounting = true;
  gAllocations = 0;
  // Seeks all over the track, each followed by reads of an audio callback's size.
  for (std::int64_t at = s->frames() - 1; at >= 0; at -= s->frames() / 37) {
    r->seek(at);
    for (int k = 0; k < 12; ++k) r->read(out.data(), 256);
  }
  r->seek(0);
  while (r->read(out.data(), 4096) > 0) {
  }
  gCounting = false;
  EXPECT_EQ(gAllocations, 0);
}

TEST(Stream, PartsAndEmptyScores) {
  // The chart tool renders single parts; a stream of one part is that part.
  const Score& t = track();
  Score drums = t;
  drums.frames = 40 * kBlock + 17;  // a short slice, ending mid-block
  const Pcm expected = render(drums, kDrums);
  const auto s = stream(drums, kDrums);
  auto r = s->reader();
  std::vector<std::int16_t> out(expected.frames() + 10);
  ASSERT_EQ(r->read(out.data(), static_cast<int>(out.size())), static_cast<int>(expected.frames()));
  out.resize(expected.frames());
  EXPECT_EQ(out, expected.samples);

  Score empty;
  const auto none = stream(empty);
  EXPECT_EQ(none->frames(), 0);
  auto nr = none->reader();
  nr->seek(10);
  std::int16_t x = 7;
  EXPECT_EQ(nr->read(&x, 1), 0);
}

// Made in steps (a browser spreads the making over its frames): nothing to read until the last
// step, then the same stream as made at once, for steps of any size.
TEST(Stream, MadeInStepsItIsTheSameStream) {
  const std::int64_t blocks = (static_cast<std::int64_t>(whole().frames()) + kBlock - 1) / kBlock;
  for (int step : {1, 37, 1000000}) {
    SCOPED_TRACE(step);
    StreamMaker maker(track());
    std::int64_t steps = 1;
    while (!maker.step(step)) {
      EXPECT_EQ(maker.stream(), nullptr);
      ++steps;
    }
    EXPECT_EQ(steps, (blocks + step - 1) / step);
    EXPECT_TRUE(maker.step(step));  // made stays made
    const auto s = maker.stream();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bytes(), stream(track())->bytes());  // the working buffers are let go
    auto r = s->reader();
    const std::int64_t places[] = {s->frames() / 2, 0, 5 * kBlock + 3, s->frames() - 10};
    for (std::int64_t at : places) {
      r->seek(at);
      EXPECT_EQ(firstDifference(*r, at, 3000), -1) << "from " << at;
    }
  }
}

}  // namespace
}  // namespace kes::synth
