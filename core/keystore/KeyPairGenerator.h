#pragma once
// CKeyPairGenerator: makes a new key pair for a key name in the key-pair root folder it holds:
// "<root>/<name>.vpub" and "<root>/<name>Private.vpri", both read-only afterwards.
//
// The generator checks only what would break the files themselves: the name's length (at most
// 60 bytes in code page 932) and the characters a file name cannot carry. The stricter rules of
// the key-set wizard (no full stop, no leading space, no existing key of that name) are
// CKeySetCreator::CheckKeyName.

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyPairGenerator {
 public:
  enum Result {
    kGenerated = 1,
    kNameTooLong = 0,          // longer than 60 bytes
    kForbiddenCharacter = -1,  // one of \ / : * ? " < > | (or a control character), or empty
    kWriteFailed = -2,         // the key files could not be written (reported)
  };

  static constexpr size_t kMaxNameBytes = 60;

  explicit CKeyPairGenerator(IUserInterface& ui);

  void SetRootFolder(const std::filesystem::path& folder) { root_ = folder; }
  const std::filesystem::path& RootFolder() const { return root_; }

  // Makes the key pair and writes both key files. Existing key files of that name are never
  // replaced (kWriteFailed after a report), and a failure leaves neither file behind.
  Result Generate(const std::string& name);

  // The name of the last Generate call and the two files it makes.
  const std::string& Name() const { return name_; }
  std::filesystem::path PublicKeyPath() const;
  std::filesystem::path PrivateKeyPath() const;

  // True when name holds a character the generator refuses.
  static bool HasForbiddenCharacter(const std::string& name);

 private:
  IUserInterface& ui_;
  std::filesystem::path root_;
  std::string name_;
};

}  // namespace sorvane
