// The machine's own floor for the palette engine: how many independent
// 16-bit vector additions and minimums the processor completes per
// nanosecond, the operations the engine's search is made of. Eight chains
// of add-then-min run side by side, enough to keep every vector unit busy
// and few enough to stay in registers; each chain depends on itself only,
// so nothing can be left out or merged.
#include <benchmark/benchmark.h>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

// Operations counted per round: an addition and a minimum on each of the eight chains.
constexpr int kChains = 8;
constexpr int kRoundsPerIteration = 1024;

void ReportRate(benchmark::State& state) {
  // Shown as items_per_second: G/s is operations per nanosecond.
  state.SetItemsProcessed(static_cast<int64_t>(2 * kChains * kRoundsPerIteration) * state.iterations());
}

#define HUESMITH_CHAINS(STEP) STEP(a0) STEP(a1) STEP(a2) STEP(a3) STEP(a4) STEP(a5) STEP(a6) STEP(a7)

// Sixteen lanes (AVX2), the width of the engine's vector search.
__attribute__((target("avx2"))) void AddMin256(benchmark::State& state) {
  __m256i step = _mm256_set1_epi16(1);
  __m256i cap = _mm256_set1_epi16(30000);
  benchmark::DoNotOptimize(step);
  benchmark::DoNotOptimize(cap);
  // Each chain starts from its own value, so that no two can be merged.
  int16_t start = 0;
#define HUESMITH_START(a) __m256i a = _mm256_set1_epi16(++start);
  HUESMITH_CHAINS(HUESMITH_START)
#undef HUESMITH_START
  for (auto _ : state) {
    for (int round = 0; round < kRoundsPerIteration; ++round) {
#define HUESMITH_STEP(a) a = _mm256_min_epi16(_mm256_add_epi16(a, step), cap);
      HUESMITH_CHAINS(HUESMITH_STEP)
#undef HUESMITH_STEP
    }
  }
  // The chains' results leave through memory once, after the loop.
  alignas(32) __m256i results[kChains];
  int chain = 0;
#define HUESMITH_KEEP(a) _mm256_store_si256(&results[chain++], a);
  HUESMITH_CHAINS(HUESMITH_KEEP)
#undef HUESMITH_KEEP
  benchmark::DoNotOptimize(results);
  benchmark::ClobberMemory();
  ReportRate(state);
}

void BM_VectorAddMin16(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("this processor has no AVX2: the engine runs its portable search there");
    return;
  }
  AddMin256(state);
}

}  // namespace

BENCHMARK(BM_VectorAddMin16);

#endif
