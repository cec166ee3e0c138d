// Runs the driver in-process on the fakes, as "ravlin ARGS...".
#pragma once

#include "cli/driver.h"
#include "tests/support/fake_platform.h"

#include <string>
#include <vector>

namespace ravlin::testing {

inline int runDriver(FakePlatform& fake, const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"ravlin"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return ravlinMain(fake.platform(), static_cast<int>(storage.size()), argv.data());
}

}  // namespace ravlin::testing
