// Whole edits of a large Dock through the real POSIX store: read the file,
// walk every tile, write the file back atomically and flush it. A remove of a
// tile that is not there still writes every section it read, so each
// iteration does the full round.
#include "dock/constants.h"
#include "edit/remove.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/preferences_store.h"
#include "plist/codec.h"
#include "show/dry_run.h"
#include "tests/support/sample_dock.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace ravlin;

class DockHome {
 public:
  explicit DockHome(int tiles) {
    home_ = std::filesystem::temp_directory_path() / ("ravlin-bench-" + std::to_string(tiles));
    std::filesystem::create_directories(home_ / "Library/Preferences");
    std::ofstream(home_ / "Library/Preferences/com.apple.dock.plist", std::ios::binary)
        << plist::writeBinary(testing::sampleDock(tiles)).value();
  }
  ~DockHome() { std::filesystem::remove_all(home_); }
  std::string home() const { return home_.string(); }

 private:
  std::filesystem::path home_;
};

void removeNothing(benchmark::State& state, const char* item, ItemOptions options) {
  DockHome dock(static_cast<int>(state.range(0)));
  PosixPreferencesStore store(dock.home());
  Platform platform{
      store,          posixBundleInfo(), posixFileSystem(), posixProcessTable(), posixQuitEvents(),
      posixSignals(), posixUsers(),      posixTerminal()};
  for (auto _ : state) {
    std::string notes;
    if (!editUnderLock(platform, removeEditSettings(false),
                       removePlanner(platform, std::string(item), options), notes)) {
      state.SkipWithError("remove failed");
      break;
    }
  }
}

void BM_RemoveByName(benchmark::State& state) {
  removeNothing(state, "No Such Label", {});
}
void BM_RemoveByPath(benchmark::State& state) {
  removeNothing(state, "/No/Such/Item.app", {});
}
void BM_RemoveByRegex(benchmark::State& state) {
  removeNothing(state, "^No Such [Ll]abel$", kRegexOption);
}

}  // namespace

// The dry-run text of a change that reverses a section: every tile is kept,
// at another place.
void BM_DescribeReversal(benchmark::State& state) {
  const plist::Value dock = testing::sampleDock(static_cast<int>(state.range(0)));
  const plist::Dictionary& stored = *dock.asDictionary();
  const plist::Array& apps = *stored.find(kPersistentAppsSection)->asArray();
  DockChange change;
  change.sections.emplace_back(kPersistentAppsSection, plist::Array(apps.rbegin(), apps.rend()));
  for (auto _ : state) benchmark::DoNotOptimize(describeChange(stored, change));
}

BENCHMARK(BM_DescribeReversal)->Arg(1000)->Arg(6250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveByName)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveByPath)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveByRegex)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
