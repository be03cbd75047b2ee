#pragma once
// ISenderDirectory: what the decryption job asks the key store about the sender of a container
// it opened. The job knows the sender by the key tag in the slot (the low 32 bits of the key
// tag fingerprint of the sender's public-key blob), the sender's KeyIdentityDigest and, when
// the container carries a sender block, the name, e-mail address and public-key file the
// sender put there. The key store looks the sender up among the user's known keys and says
// whether the data it holds for that correspondent differ from the container's; on the user's
// yes it updates them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/keystore/KeyIdentityDigest.h"

namespace sorvane {

struct ContainerSender {
  std::filesystem::path container;
  uint32_t keyTag = 0;          // slot offset 252
  KeyIdentityDigest digest;     // slot offset 200
  bool hasSenderBlock = false;  // the fields below were read from the sender block
  std::string name;
  std::string mail;
  std::vector<uint8_t> publicKeyFile;  // u32 length and blob, as copied into the container
};

class ISenderDirectory {
 public:
  enum class Match {
    Unknown,  // no known key has this tag: nothing to ask
    Same,     // known, and the stored data agree with the container
    Differs,  // known, and the stored data differ: the job offers the update
  };
  // Results of UpdateSender; the job shows the message of codes 1 to 3.
  enum UpdateResult : int {
    kUpdated = 0,
    kPrivateKeyError = 1,  // ReverseAuthPrivateKeyError
    kListedKeyError = 2,   // ReverseAuthListedKeyError
    kOwnKeyError = 3,      // ReverseAuthOwnKeyError
    kNothingDone = 4,      // silent
  };

  virtual ~ISenderDirectory() = default;
  virtual Match MatchSender(const ContainerSender& sender) = 0;
  virtual int UpdateSender(const ContainerSender& sender) = 0;
};

}  // namespace sorvane
