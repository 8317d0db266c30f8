#pragma once
// From onsets to a chart: the grid, the salience of each note, the notes each difficulty
// takes, and their lanes. Internal to the maker.
#include <vector>

#include "charts/maker/features.hpp"
#include "charts/maker/maker.hpp"

namespace kes::maker {

// Where an onset sits in its beat, coarsest first; kOffGrid where the music is off the grid.
enum GridPlace { kOnBeat, kHalf, kThird, kQuarter, kSixth, kOffGrid };

struct Candidate {
  double seconds;
  float strength;
  int band;
  GridPlace place;
  double salience;
  bool accent;   // led by the lows with the middle hitting too: a chord's place
  float change;  // how far the pitch classes after it differ from those before, 0 to 1
};

// Each onset snapped to the nearest beat, half, quarter, third or sixth of a beat within
// 25 ms, where most onsets around it are on the grid; elsewhere left where it was heard. An
// onset that changes no pitch and rises less than the song's mean is left out: a drum under a
// held chord, which nobody charts.
std::vector<Candidate> placeOnGrid(const std::vector<Onset>& onsets, const Beats& beats,
                                   const Features& f);

// How loud the song is at a moment against its loud parts, 0 to 1, over about three seconds.
class EnergyCurve {
 public:
  explicit EnergyCurve(const Features& f);
  double at(double seconds) const;

 private:
  double hopSeconds_;
  std::vector<float> value_;  // every 16 frames
};

// How clearly a song's attacks stand apart, from 0 (a wall of sound: distorted guitars and
// drums on every subdivision, the spectrum rising all the time) to 1 (each note a clear
// attack over quiet): how far the long window's median rise stays under its mean.
double attackClarity(const Features& f);

// The notes of one difficulty: taken by salience up to the density the energy and the
// clarity ask for, then given lanes from the pitch contour under the playability rules.
std::vector<MadeNote> chartFor(Difficulty d, const std::vector<Candidate>& candidates,
                               const std::vector<double>& pitch, const EnergyCurve& energy,
                               double clarity, const Beats& beats, double duration);

}  // namespace kes::maker
