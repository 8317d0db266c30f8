/*
 * Fits the chart maker to the song library's hook: each call gives one difficulty's notes as the
 * library's own type, or nothing when there are none.
 */
#include "game/made_charts.hpp"

#include <memory>
#include <mutex>

#include "charts/maker/maker.hpp"

namespace kes {

SongChartMaker makeSongChartMaker() {
  // The last sound's charts, kept for its other difficulties (add asks for them in turn).
  struct Last {
    std::mutex mutex;
    const std::int16_t* samples = nullptr;
    std::size_t frames = 0;
    int rate = 0;
    maker::MadeCharts charts;
  };
  // A mutex cannot be copied, so the state sits behind a shared pointer, and copies of the
  // returned function use one store and one lock.
  auto last = std::make_shared<Last>();
  return [last](const Pcm& audio, int difficulty) -> std::optional<std::vector<SongNote>> {
    if (difficulty < 0 || difficulty > 2 || audio.samples.empty()) return std::nullopt;
    std::lock_guard lock(last->mutex);
    if (last->samples != audio.samples.data() || last->frames != audio.samples.size() ||
        last->rate != audio.sampleRate) {
      last->charts =
          maker::makeCharts(audio.samples.data(), audio.samples.size(), 1, audio.sampleRate);
      // Noted after the charts are made, so a makeCharts that throws leaves the old key with the
      // old charts.
      last->samples = audio.samples.data();
      last->frames = audio.samples.size();
      last->rate = audio.sampleRate;
    }
    const maker::MadeChart& chart = last->charts.charts[static_cast<std::size_t>(difficulty)];
    if (chart.notes.empty()) return std::nullopt;
    std::vector<SongNote> notes;
    notes.reserve(chart.notes.size());
    for (const maker::MadeNote& n : chart.notes) notes.push_back({n.seconds, n.lane});
    return notes;
  };
}

}  // namespace kes
