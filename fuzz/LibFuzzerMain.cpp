// libFuzzer entry for one target, chosen when the program is built (SORVANE_FUZZ_TARGET is the
// target's name). An input that breaks what must hold aborts, so that libFuzzer keeps it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzTarget.h"

namespace {

const sorvane::fuzz::FuzzTarget& Target() {
  static const sorvane::fuzz::FuzzTarget* chosen = [] {
    for (const auto& target : sorvane::fuzz::AllFuzzTargets()) {
      if (std::strcmp(target.name, SORVANE_FUZZ_TARGET) == 0) return &target;
    }
    std::fprintf(stderr, "no fuzz target named %s\n", SORVANE_FUZZ_TARGET);
    std::abort();
  }();
  return *chosen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string violation;
  if (!Target().run(data, size, violation)) {
    std::fprintf(stderr, "%s: %s\n", Target().name, violation.c_str());
    std::abort();
  }
  return 0;
}
