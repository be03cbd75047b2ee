// The authentication history: a count and 304-byte records. An accepted history fits the file,
// and saving it and reading that back gives the same file again.

#include "core/keystore/AuthManager.h"
#include "fuzz/FuzzTarget.h"
#include "platform/LittleEndian.h"

namespace sorvane::fuzz {
namespace {

using Record = CAuthManager::AuthHistoryData;

bool RunAuthHistory(const uint8_t* data, size_t size, std::string& violation) {
  CAuthManager history;
  if (!history.Parse(data, size)) return true;
  if (history.Records().size() * uint64_t{Record::kSize} > size) {
    violation = "more records than the file holds";
    return false;
  }
  const std::vector<uint8_t> first = history.Bytes();
  CAuthManager again;
  if (!again.Parse(first.data(), first.size())) {
    violation = "a history that was read cannot be saved and read back";
    return false;
  }
  if (again.Bytes() != first) {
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
