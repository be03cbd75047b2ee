#pragma once
// Fuzz targets: one per parser of data that comes from outside (containers, key files, list
// files, the authentication history, settings, QR text, half keys), and the whole decryption
// of a container. Each takes arbitrary bytes,
// runs the parser as the program does, and checks what must hold whatever the bytes are: counts
// and offsets that fit the input, results that round-trip through the matching writer. The same
// targets run in the test suite (seeds and deterministic mutations, also under the sanitizers)
// and, built with clang and -DSORVANE_FUZZ=ON, under libFuzzer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::fuzz {

struct FuzzTarget {
  const char* name;
  // Runs one input; false with a description in violation when something that must hold did
  // not. A crash or a sanitizer report is a failure too.
  bool (*run)(const uint8_t* data, size_t size, std::string& violation);
  // Valid inputs made with the program's own writers, where mutations start from.
  std::vector<std::vector<uint8_t>> (*seeds)();
};

const std::vector<FuzzTarget>& AllFuzzTargets();

// The targets (one file each).
extern const FuzzTarget kContainerLayoutTarget;
extern const FuzzTarget kKeyFileTarget;
extern const FuzzTarget kListFileTarget;
extern const FuzzTarget kAuthHistoryTarget;
extern const FuzzTarget kSettingsTarget;
extern const FuzzTarget kQrKeyTextTarget;
extern const FuzzTarget kHalfKeyTarget;
extern const FuzzTarget kDecryptionTarget;

}  // namespace sorvane::fuzz
