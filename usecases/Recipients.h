#pragma once
// The recipients of an encryption: found by entry name or key file name in the recipient
// lists of the selected key pair, given as key files, or the self auth key. What is known of
// each (name, mail address, whether its entry lies in the key list folder itself) decides
// which addresses a container mail goes to and which entries are stamped as used.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {
class CKeyManager;
}

namespace sorvane::usecases {

struct Recipient {
  std::filesystem::path keyFile;
  bool listed = false;  // from a recipient list: name and address known
  std::string name;
  std::string mail;
  bool inTopFolder = false;  // an entry of the key list folder itself (its last use is stamped)

  // A key file given by path, known to no list.
  static Recipient FromKeyFile(const std::filesystem::path& keyFile);
};

struct RecipientLookup {
  enum class Status { Found, Unknown, Ambiguous };
  Status status = Status::Unknown;
  Recipient recipient;                            // when Found
  std::vector<std::filesystem::path> candidates;  // when Ambiguous: every matching key file
};

class CRecipientDirectory {
 public:
  // keys: the key store with the selected pair's key list folder open.
  explicit CRecipientDirectory(CKeyManager& keys) : keys_(keys) {}

  // Looks wanted up in the recipient lists of the key list folder and the folders below it,
  // by entry name or key file name.
  RecipientLookup Find(const std::string& wanted) const;

  // A recipient named on the command line: an existing file is a key file, anything else a
  // name looked up in the lists.
  RecipientLookup Resolve(const std::string& nameOrKeyFile) const;

  // The self auth key of the selected key pair: its entry in the key list folder, else the
  // file of that name there; nullopt when there is none.
  std::optional<Recipient> SelfAuthKey() const;

  // The entries of the open member table (a recipient choice's picks, by index).
  std::vector<Recipient> Members(const std::vector<int>& memberIndexes) const;

  // The mail addresses a container mail goes to: those of listed recipients, without the
  // user's own, in order.
  std::vector<std::string> AddresseeMails(const std::vector<Recipient>& recipients) const;

  // Stamps the entries of the key list folder itself among recipients as used now (the lists
  // are saved). Call once per encryption, after it produced a container.
  void MarkUsed(const std::vector<Recipient>& recipients);

 private:
  CKeyManager& keys_;
};

}  // namespace sorvane::usecases
