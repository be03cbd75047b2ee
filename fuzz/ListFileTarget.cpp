// Recipient list files: a count and fixed-size entries. An accepted table fits the file, and
// writing it out and reading that back gives the same bytes again.

#include "core/keystore/KeyManager.h"
#include "fuzz/FuzzTarget.h"

namespace sorvane::fuzz {
namespace {

bool RunListFile(const uint8_t* data, size_t size, std::string& violation) {
  std::vector<UserData> table;
  if (CKeyManager::ParseListFile(data, size, table) != CKeyManager::kListLoaded) return true;
  if (table.size() * uint64_t{UserData::kStoredSize} > size) {
    violation = "more entries than the file holds";
    return false;
  }
  const std::vector<uint8_t> first = CKeyManager::ListFileBytes(table);
  std::vector<UserData> again;
  if (CKeyManager::ParseListFile(first.data(), first.size(), again) != CKeyManager::kListLoaded) {
    violation = "a table that was read cannot be written and read back";
    return false;
  }
  if (CKeyManager::ListFileBytes(again) != first) {
    violation = "writing the table read back changes the file";
    return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> ListFileSeeds() {
  UserData hanako;
  hanako.name = "花子";
  hanako.mail = "hanako@example.jp";
  hanako.keyFileName = "hanako))taro-auth.vpub";
  UserData bob;
  bob.name = "Bob";
  bob.mail = "bob@example.org";
  bob.keyFileName = "bob.vpub";
  return {CKeyManager::ListFileBytes({hanako, bob}), {0, 0, 0, 0}};  // a list of no entries
}

}  // namespace

const FuzzTarget kListFileTarget = {"list_file", RunListFile, ListFileSeeds};

}  // namespace sorvane::fuzz
