// Reading a "*" series' value lengths in vector lanes, and its period in closed form.
#include "engine/product_lengths.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "engine/progression_lengths.h"

namespace engine {
namespace {

// Lane i of chain j holds value * step^(j * lanes + i) and every lane moves on by
// step^(chains * lanes): no multiplication waits on another, and each chain fills a vector
// register. The lengths are counted by comparisons against the powers of ten, without a branch;
// the comparisons are signed (the only kind older vector units have), so the magnitudes, at
// most 2^31, are offset by 2^31 first.
// Vectors of 4, 8 and 16 lanes: one register of the baseline, of AVX2 and of AVX-512.
template <int kLanes>
struct LaneTypes;
template <>
struct LaneTypes<4> {
  typedef std::int32_t Signed __attribute__((vector_size(16)));
  typedef Pattern Unsigned __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<8> {
  typedef std::int32_t Signed __attribute__((vector_size(32)));
  typedef Pattern Unsigned __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<16> {
  typedef std::int32_t Signed __attribute__((vector_size(64)));
  typedef Pattern Unsigned __attribute__((vector_size(64)));
};

template <int kLanes, int kChains>
[[gnu::always_inline]] inline std::uint64_t ReadInLanes(Pattern& value, Pattern step,
                                                        std::uint64_t rounds) {
  using Lanes = typename LaneTypes<kLanes>::Signed;
  using UnsignedLanes = typename LaneTypes<kLanes>::Unsigned;
  constexpr std::int32_t kOffset = INT_MIN;
  // Each lane's counter takes at most 10 a round; it is added up before it could overflow.
  constexpr std::uint64_t kRoundsPerSum = std::uint64_t{1} << 24;

  // Kept and worked on as unsigned, where wrap-around is defined; only compared as signed.
  UnsignedLanes chains[kChains];
  Pattern next = value;
  for (UnsignedLanes& chain : chains) {
    for (int lane = 0; lane < kLanes; ++lane) {
      chain[lane] = next;
      next *= step;
    }
  }
  const UnsignedLanes stride = UnsignedLanes{} + Power(step, kLanes * kChains);
  std::uint64_t total = rounds * kLanes * kChains;
  while (rounds != 0) {
    const std::uint64_t these = std::min(rounds, kRoundsPerSum);
    rounds -= these;
    // Minus the count of negative values and of powers of ten reached, lane by lane.
    Lanes counts[kChains] = {};
    for (std::uint64_t round = 0; round < these; ++round) {
      for (int index = 0; index < kChains; ++index) {
        const UnsignedLanes chain = chains[index];
        const Lanes sign = reinterpret_cast<Lanes>(chain) >> 31;
        const auto negative = reinterpret_cast<UnsignedLanes>(sign);
        const auto offsetMagnitude = reinterpret_cast<Lanes>(((chain ^ negative) - negative) ^
                                                             static_cast<Pattern>(kOffset));
        Lanes count = counts[index] + sign;
        count += offsetMagnitude >= (10 ^ kOffset);
        count += offsetMagnitude >= (100 ^ kOffset);
        count += offsetMagnitude >= (1000 ^ kOffset);
        count += offsetMagnitude >= (10000 ^ kOffset);
        count += offsetMagnitude >= (100000 ^ kOffset);
        count += offsetMagnitude >= (1000000 ^ kOffset);
        count += offsetMagnitude >= (10000000 ^ kOffset);
        count += offsetMagnitude >= (100000000 ^ kOffset);
        count += offsetMagnitude >= (1000000000 ^ kOffset);
        counts[index] = count;
        chains[index] = chain * stride;
      }
    }
    for (const Lanes& count : counts) {
      for (int lane = 0; lane < kLanes; ++lane) {
        total -= static_cast<std::uint64_t>(static_cast<std::int64_t>(count[lane]));
      }
    }
  }
  value = chains[0][0];
  return total;
}

using LaneReader = std::uint64_t (*)(Pattern& value, Pattern step, std::uint64_t lines);

template <int kLanes, int kChains>
[[gnu::always_inline]] inline std::uint64_t ReadWith(Pattern& value, Pattern step,
                                                     std::uint64_t lines) {
  constexpr std::uint64_t kPerRound = kLanes * kChains;
  std::uint64_t total = ReadInLanes<kLanes, kChains>(value, step, lines / kPerRound);
  for (std::uint64_t line = 0; line < lines % kPerRound; ++line) {
    total += TextLength(value);
    value *= step;
  }
  return total;
}

std::uint64_t ReadWithBaseline(Pattern& value, Pattern step, std::uint64_t lines) {
  return ReadWith<4, 4>(value, step, lines);
}

#if defined(__x86_64__) || defined(__i386__)
// The package runs on any processor of its architecture, so wider vector units are used only
// where the processor has them.
[[gnu::target("avx512f")]] std::uint64_t ReadWithAvx512(Pattern& value, Pattern step,
                                                        std::uint64_t lines) {
  return ReadWith<16, 2>(value, step, lines);
}

[[gnu::target("avx2")]] std::uint64_t ReadWithAvx2(Pattern& value, Pattern step,
                                                   std::uint64_t lines) {
  return ReadWith<8, 4>(value, step, lines);
}
#endif

// The reader of that many lanes, or none where the processor lacks them.
LaneReader LaneReaderOf(int lanes) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (lanes == 16) return __builtin_cpu_supports("avx512f") ? &ReadWithAvx512 : nullptr;
  if (lanes == 8) return __builtin_cpu_supports("avx2") ? &ReadWithAvx2 : nullptr;
#endif
  return lanes == 4 ? &ReadWithBaseline : nullptr;
}

LaneReader WidestLaneReader() {
  for (const int lanes : {16, 8}) {
    if (const LaneReader read = LaneReaderOf(lanes)) return read;
  }
  return LaneReaderOf(4);
}

}  // namespace

std::uint64_t ReadProductLengths(Pattern& value, Pattern step, std::uint64_t lines) {
  static const LaneReader read = WidestLaneReader();
  return read(value, step, lines);
}

bool ReadProductLengthsIn(int lanes, Pattern& value, Pattern step, std::uint64_t lines,
                          std::uint64_t& lengths) {
  const LaneReader read = LaneReaderOf(lanes);
  if (read == nullptr) return false;
  lengths = read(value, step, lines);
  return true;
}

// With x = step^2 (x = 1 modulo 8) and first = 2^a * w, w odd, the values first * x^m are first
// plus every multiple of first * (x - 1) below 2^32, each once: an arithmetic progression of
// 2^32 / 2^v values, v the power of two of first * (x - 1), in some order. The series is that
// progression from its first value interleaved with the same from its second.
ProductPeriod ProductPeriodOf(Pattern first, Pattern step) {
  const Pattern second = first * step;
  const Pattern third = second * step;
  if (second == first) return {1, TextLength(first)};
  if (third == first) return {2, std::uint64_t{TextLength(first)} + TextLength(second)};
  const Pattern difference = third - first;
  const std::uint64_t half = (std::uint64_t{1} << 32) >> std::countr_zero(difference);
  return {2 * half, ProgressionLengths(first, difference, half) +
                        ProgressionLengths(second, third * step - second, half)};
}

}  // namespace engine
