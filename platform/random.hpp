#pragma once
// Seedable random numbers.
#include <cstdint>
#include <initializer_list>
#include <random>

namespace kes {

class Random {
 public:
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Uniform real in [lo, hi).
  double real(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
  }
  // Uniform whole number in [lo, hi].
  long long integer(long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(engine_);
  }
  // One of the listed values, each equally likely.
  template <class T>
  T choose(std::initializer_list<T> values) {
    auto i = integer(0, static_cast<long long>(values.size()) - 1);
    return *(values.begin() + i);
  }
  // When set, seeding "from the clock" uses this value instead (simulator's --seed).
  bool fixed = false;
  std::uint64_t fixedSeed = 0;

 private:
  std::mt19937_64 engine_{12345};
};

}  // namespace kes
