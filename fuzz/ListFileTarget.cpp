// Recipient list files: a count and fixed-size entries. An accepted table fits the file, and
// writing it out and reading that back gives the same file again (an empty list is written as
// no file).

#include "core/keystore/KeyManager.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/InputFile.h"

namespace sorvane::fuzz {
namespace {

bool RunListFile(const uint8_t* data, size_t size, std::string& violation) {
  const InputFile file(data, size);
  std::vector<UserData> table;
  if (CKeyManager::LoadListFile(file.Path(), table) != CKeyManager::kListLoaded) return true;
  if (table.size() * uint64_t{UserData::kStoredSize} > size) {
    violation = "more entries than the file holds";
    return false;
  }
  // An empty list is kept as no file at all.
  if (table.empty()) return true;
  const ScratchFolder scratch;
  std::vector<UserData> again;
  if (!CKeyManager::SaveListFile(scratch / "first", table) ||
      CKeyManager::LoadListFile(scratch / "first", again) != CKeyManager::kListLoaded ||
      !CKeyManager::SaveListFile(scratch / "second", again)) {
    violation = "a table that was read cannot be written and read back";
    return false;
  }
  if (FileBytes(scratch / "first") != FileBytes(scratch / "second")) {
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
  const ScratchFolder scratch;
  std::vector<std::vector<uint8_t>> seeds;
  if (CKeyManager::SaveListFile(scratch / "two", {hanako, bob}))
    seeds.push_back(FileBytes(scratch / "two"));
  seeds.push_back({0, 0, 0, 0});  // a list of no entries
  return seeds;
}

}  // namespace

const FuzzTarget kListFileTarget = {"list_file", RunListFile, ListFileSeeds};

}  // namespace sorvane::fuzz
