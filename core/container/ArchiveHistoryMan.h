#pragma once
// CArchiveHistoryMan: builds, reads, extends and rewrites the history block of one container.
//
// New container (encryption): construct, BuildAddressees (or SetAddressees), SetContainer with
// the trailer and the plain slot 0, then WriteNew on the file that ends with the slot table:
// it appends the block holding exactly one entry (now, addressee 0, "created") and the trailer.
//
// Existing container (decryption, viewing): construct, SetKey with the session key from the
// reader's slot and the trailer, Load, AddEntry as needed, Save. Load followed by Save without
// a new entry writes nothing.
//
// Load gives a LoadResult; Save and WriteNew give a SaveResult (see the enums). Save checks
// "nothing to write" first. WriteNew leaves nothing behind when it fails. Callers treat any
// result but kLoadOk / kSaveOk as "no history written" and carry on.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/container/ContainerTrailer.h"
#include "core/container/HistoryBlock.h"
#include "core/container/SlotRecord.h"

namespace sorvane {

class CContainerFile;

// What BuildAddressees needs from the key store.
class IAddresseeSource {
 public:
  enum class KeyKind { Plain, Auth };  // ".vpub" or "-auth.vpub"
  struct Owner {
    std::string name;
    std::string mail;
  };
  virtual ~IAddresseeSource() = default;
  // The owner of a recipient key file, read by the key store's operation for its kind; empty
  // texts when the file cannot be read.
  virtual Owner OwnerOf(const std::filesystem::path& keyFile, KeyKind kind) = 0;
  // Whether the key file stands for the user himself.
  virtual bool IsOwnKey(const std::filesystem::path& keyFile, KeyKind kind) = 0;
  // The user's own name and e-mail address.
  virtual Owner Self() = 0;
};

class CArchiveHistoryMan {
 public:
  enum LoadResult : int {
    kLoadOk = 0,
    kLoadCannotOpen = 1,      // the file cannot be opened
    kLoadNotInitialized = 2,  // SetKey was not called
    kLoadNoHistory = 3,       // no usable history block
  };
  enum SaveResult : int {
    kSaveOk = 0,
    kSaveCannotOpen = 1,
    kSaveNotInitialized = 2,  // neither SetContainer nor SetKey was called
    kSaveNotLoaded = 3,       // Save without a successful Load
    kSaveNothingToWrite = 4,  // Save: no entry added since Load or the last Save
    kSaveWriteFailed = 5,
    kSaveContainerChanged = 6,  // Save: the file no longer has the trailer it was loaded with
  };
  // A history block larger than this many 256-byte blocks (16 MiB) is not read.
  static constexpr uint32_t kMaxHistoryBlocks = 65536;

  CArchiveHistoryMan() = default;
  ~CArchiveHistoryMan() = default;
  CArchiveHistoryMan(const CArchiveHistoryMan&) = delete;
  CArchiveHistoryMan& operator=(const CArchiveHistoryMan&) = delete;

  // Fills the addressee table from the recipient key files, in order. The kind of each file is
  // told by its lower-cased last ten characters ("-auth.vpub" or not). Returns the index of the
  // first entry that is the user's own key, after overwriting it with the user's own name and
  // e-mail, or -1 when the user is not an addressee.
  int BuildAddressees(const std::vector<std::filesystem::path>& recipientKeys,
                      IAddresseeSource& source);
  void SetAddressees(std::vector<AddresseeEntry> addressees) {
    addressees_ = std::move(addressees);
  }

  // New container: the trailer as written so far (N slots, no history) and the plain slot 0,
  // whose session key enciphers the block.
  void SetContainer(const ContainerTrailer& trailer, const SlotRecord& plainSlot0);
  // Existing container: the 32-byte session key and the trailer read from the file.
  void SetKey(const uint8_t* sessionKey, const ContainerTrailer& trailer);

  // Appends (now, addressee, code, valid 1).
  void AddEntry(int32_t addressee, int32_t code);

  SaveResult WriteNew(const std::filesystem::path& container);
  LoadResult Load(const std::filesystem::path& container);
  SaveResult Save();

  // Whether the container's trailer flags say it carries a history (current or old form).
  static bool HasHistory(const std::filesystem::path& container);

  uint32_t AddresseeCount() const { return static_cast<uint32_t>(addressees_.size()); }
  std::string Name(size_t i) const;  // empty for an index out of range
  std::string Mail(size_t i) const;
  std::vector<std::string> Names() const;
  std::vector<std::string> Mails() const;
  const std::vector<AddresseeEntry>& Addressees() const { return addressees_; }
  const std::vector<HistoryList>& Entries() const { return history_; }
  const ContainerTrailer& Trailer() const { return trailer_; }
  bool Initialized() const { return initialized_; }
  bool Loaded() const { return loaded_; }

  // The enciphered block (H' * 256 bytes) and the trailer, as WriteNew or Save would write
  // them now.
  std::vector<uint8_t> EncipheredBlock() const;
  ContainerTrailer NextTrailer() const;

 private:
  uint32_t SlotCount() const { return trailer_.blockCount - trailer_.historyBlockCount; }
  void CipherBlock(uint8_t* data, size_t size) const;
  bool TrailerMatches(CContainerFile& file, uint64_t size) const;

  std::vector<AddresseeEntry> addressees_;
  std::vector<HistoryList> history_;
  ContainerTrailer trailer_;
  uint32_t historyBlocks_ = 0;  // H of the container as loaded; 0 for a new one
  SecureBuffer sessionKey_;
  std::filesystem::path container_;
  bool initialized_ = false;
  bool loaded_ = false;
  size_t countAtLoad_ = 0;
};

}  // namespace sorvane
