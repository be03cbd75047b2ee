/*
 * Creates a uniquely named folder under the system temporary directory and deletes it, with
 * everything inside, when the object is destroyed. Also provides whole-file binary read and write
 * helpers that throw std::runtime_error when the file cannot be opened.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sorvane::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so afterwards pattern holds the path of the
  // folder it created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every filesystem call reports into ec instead of throwing, because a destructor must not
  // throw. A step that fails is simply skipped.
  std::error_code ec;
  // Key files are made read-only; give write permission back so removal succeeds.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  // Reads through the stream buffer, so no byte is skipped or translated. An empty file gives an
  // empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  // trunc discards anything the file held before.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + file.string());
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorvane::test
