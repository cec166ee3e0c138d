// Writing and reading a large Dock in both formats. The figures are for the
// codec alone, bytes in memory; the file's size is reported beside them.
// Then the writer on 16-byte data values that share one hash of its table
// under a seed the file was made for, beside as many random ones: under the
// process's own seed the first take no longer than the second.
#include "plist/codec.h"
#include "plist/hash.h"
#include "tests/support/sample_dock.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// n 16-byte data values, each twice; colliding: all with one hash under
// seed 0, else random.
ravlin::plist::Value dataValues(std::size_t n, bool colliding) {
  std::mt19937_64 random(7);
  ravlin::plist::Array values;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t first = colliding ? i : random();
    const std::uint64_t last = colliding ? ravlin::plist::mixWord(first, 0) ^ 0x1234 : random();
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &first, 8);
    std::memcpy(bytes.data() + 8, &last, 8);
    values.emplace_back(ravlin::plist::Data(bytes));
    values.emplace_back(ravlin::plist::Data(bytes));
  }
  return ravlin::plist::Value(std::move(values));
}

void writeData(benchmark::State& state, bool colliding) {
  const ravlin::plist::Value values = dataValues(static_cast<std::size_t>(state.range(0)), colliding);
  ravlin::plist::WriteCounts counts;
  for (auto _ : state) {
    std::size_t size = 0;
    const ravlin::Status written = ravlin::plist::writeBinary(
        values,
        [&size](std::string_view piece) {
          size += piece.size();
          return true;
        },
        ravlin::plist::processHashSeed(), &counts);
    if (!written.ok()) state.SkipWithError(written.message().c_str());
    benchmark::DoNotOptimize(size);
  }
  state.counters["probes"] = static_cast<double>(counts.probes);
}

void BM_WriteCollidingData(benchmark::State& state) {
  writeData(state, true);
}
void BM_WriteRandomData(benchmark::State& state) {
  writeData(state, false);
}

// Tiles in the Dock.
BENCHMARK(BM_WriteBinary)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXml)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
// Distinct data values.
BENCHMARK(BM_WriteCollidingData)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRandomData)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
