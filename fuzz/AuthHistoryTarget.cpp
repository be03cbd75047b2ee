// The authentication history: a count and 304-byte records. An accepted history fits the file,
// and saving it and reading that back gives the same file again.

#include "core/keystore/AuthManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputFile.h"
#include "platform/LittleEndian.h"

namespace sorvane::fuzz {
namespace {

using Record = CAuthManager::AuthHistoryData;

bool RunAuthHistory(const uint8_t* data, size_t size, std::string& violation) {
  const InputFile file(data, size);
  CAuthManager history;
  if (history.Load(file.Path()) != CAuthManager::kLoaded) return true;
  if (history.Records().size() * uint64_t{Record::kSize} > size) {
    violation = "more records than the file holds";
    return false;
  }
  const ScratchFolder scratch;
  CAuthManager again;
  if (!history.Save(scratch / "first") || again.Load(scratch / "first") != CAuthManager::kLoaded ||
      !again.Save(scratch / "second")) {
    violation = "a history that was read cannot be saved and read back";
    return false;
  }
  if (FileBytes(scratch / "first") != FileBytes(scratch / "second")) {
    violation = "saving the history read back changes the file";
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> AuthHistorySeeds() {
  std::vector<uint8_t> two(CAuthManager::kCountSize + 2 * Record::kSize, 0);
  StoreU32(two.data(), 2);
  for (size_t i = CAuthManager::kCountSize; i < two.size(); ++i)
    two[i] = static_cast<uint8_t>('a' + i % 26);
  return {two, std::vector<uint8_t>(CAuthManager::kCountSize, 0)};
}

}  // namespace

const FuzzTarget kAuthHistoryTarget = {"auth_history", RunAuthHistory, AuthHistorySeeds};

}  // namespace sorvane::fuzz
