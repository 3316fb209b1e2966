// Text lengths of an arithmetic progression modulo 2^32, counted by floor sums.
#include "engine/progression_lengths.h"

#include <array>
#include <utility>

namespace engine {
namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr std::uint64_t kFirstNegative = std::uint64_t{1} << 31;

constexpr std::array<Pattern, 10> kPowersOfTen{1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};

// The sum of floor((a * i + b) / m) for 0 <= i < n, by the Euclid-like reduction: O(log m) steps,
// modulo 2^64. For m <= 2^32, a < 2^32, b < 2^33 and n < 2^31 every intermediate a * n + b and
// n * (n - 1) stays below 2^64, so each step is exact; the sum itself may pass 2^64, which is
// harmless where it only enters a difference whose true value is below 2^64.
std::uint64_t FloorSum(std::uint64_t n, std::uint64_t m, std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  while (true) {
    if (a >= m) {
      sum += n * (n - 1) / 2 * (a / m);
      a %= m;
    }
    if (b >= m) {
      sum += n * (b / m);
      b %= m;
    }
    const std::uint64_t last = a * n + b;
    if (last < m) return sum;
    n = last / m;
    b = last % m;
    std::swap(m, a);
  }
}

}  // namespace

// With x_i = first + i * step (not reduced) and v_i = x_i mod 2^32, the count of i < n with
// v_i < T is F(0) + n - F(T), where F(T) = sum of floor((x_i + 2^32 - T) / 2^32). A value's
// length is 1, plus 1 when negative, plus one for each power of ten its magnitude reaches:
// for the pattern v that is [10^k <= v < 2^31] or [2^31 <= v < 2^32 - 10^k + 1], k = 1..9.
// Added up, the counts leave n - F(0) + F(2^31) + sum F(10^k) - sum F(2^32 - 10^k + 1), at most
// 11 n: added and taken are summed modulo 2^64, and their difference is exact.
std::uint64_t ProgressionLengths(Pattern first, Pattern step, std::uint64_t count) {
  const auto below = [&](std::uint64_t threshold) {
    return FloorSum(count, kPatterns, step, std::uint64_t{first} + kPatterns - threshold);
  };
  std::uint64_t added = count + below(kFirstNegative);
  std::uint64_t taken = FloorSum(count, kPatterns, step, first);
  for (std::size_t power = 1; power < kPowersOfTen.size(); ++power) {
    added += below(kPowersOfTen[power]);
    taken += below(kPatterns - kPowersOfTen[power] + 1);
  }
  return added - taken;
}

}  // namespace engine
