// Writing and reading a large Dock in both formats. The figures are for the
// codec alone, bytes in memory; the file's size is reported beside them.
#include "plist/codec.h"
#include "tests/support/sample_dock.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using ravlin::plist::Format;

// The sample Dock is built once, before the timed loop, so each iteration times one encoding and
// nothing else.
void write(benchmark::State& state, Format format) {
  const ravlin::plist::Value dock = ravlin::testing::sampleDock(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes = ravlin::plist::write(dock, format).value();
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
  // Each iteration writes the same Dock, so the last size stands for all of them: 10 iterations of
  // a 2,000,000-byte file count as 20,000,000 bytes.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Encodes the sample first, outside the timing, and then parses that one string again and again,
// so a reading figure holds no writing.
void read(benchmark::State& state, Format format) {
  const std::string bytes =
      ravlin::plist::write(ravlin::testing::sampleDock(static_cast<int>(state.range(0))), format).value();
  for (auto _ : state) {
    ravlin::Result<ravlin::plist::Parsed> result = ravlin::plist::parse(bytes);
    // SkipWithError marks the run as failed but does not leave the loop body, so the line below
    // still runs after a failed parse and may ask for ok() but not for the parsed value.
    if (!result.ok()) state.SkipWithError(result.message().c_str());
    benchmark::DoNotOptimize(result.ok());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_WriteBinary(benchmark::State& state) {
  write(state, Format::kBinary);
}
void BM_ReadBinary(benchmark::State& state) {
  read(state, Format::kBinary);
}
void BM_WriteXml(benchmark::State& state) {
  write(state, Format::kXml);
}
void BM_ReadXml(benchmark::State& state) {
  read(state, Format::kXml);
}

// Tiles in the Dock.
BENCHMARK(BM_WriteBinary)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXml)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
