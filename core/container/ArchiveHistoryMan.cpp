/*
 * Keeps one container's history block, an addressee table plus dated entries, enciphered with the
 * session key and stored just before the trailer at the end of the file. SetContainer or SetKey
 * must come first; WriteNew appends a first block to a new container, Load reads an existing one,
 * and Save rewrites it once entries were added. WriteNew and Load record the path, block count and
 * entry count, against which Save decides whether anything changed. Load and Save compare the
 * trailer on disk with the held one before using the file.
 */
#include "core/container/ArchiveHistoryMan.h"

#include <algorithm>
#include <cctype>

#include "core/container/ContainerFile.h"
#include "core/crypto/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"

namespace sorvane {

namespace {

constexpr uint64_t kBlockSize = HistoryPlaintext::kBlockSize;

// Only the last ten characters are compared, lower-cased; for example "X-AUTH.VPUB" is Auth, while
// "a.vpub" is Plain.
IAddresseeSource::KeyKind KindOf(const std::filesystem::path& keyFile) {
  static const std::string kAuthSuffix = "-auth.vpub";
  std::string name = keyFile.string();
  if (name.size() > kAuthSuffix.size()) name.erase(0, name.size() - kAuthSuffix.size());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == kAuthSuffix ? IAddresseeSource::KeyKind::Auth : IAddresseeSource::KeyKind::Plain;
}

}  // namespace

int CArchiveHistoryMan::BuildAddressees(const std::vector<std::filesystem::path>& recipientKeys,
                                        IAddresseeSource& source) {
  addressees_.clear();
  int own = -1;
  // Every key gets an entry at its own index, even with empty owner texts, so entry i always
  // matches key i.
  for (size_t i = 0; i < recipientKeys.size(); ++i) {
    const IAddresseeSource::KeyKind kind = KindOf(recipientKeys[i]);
    const IAddresseeSource::Owner owner = source.OwnerOf(recipientKeys[i], kind);
    addressees_.push_back(AddresseeEntry::FromTexts(owner.name, owner.mail));
    // Only the first own key is recorded; later ones keep the texts read from their files.
    if (own < 0 && source.IsOwnKey(recipientKeys[i], kind)) own = static_cast<int>(i);
  }
  if (own >= 0) {
    const IAddresseeSource::Owner self = source.Self();
    addressees_[static_cast<size_t>(own)] = AddresseeEntry::FromTexts(self.name, self.mail);
  }
  return own;
}

void CArchiveHistoryMan::SetContainer(const ContainerTrailer& trailer,
                                      const SlotRecord& plainSlot0) {
  trailer_ = trailer;
  historyBlocks_ = trailer.historyBlockCount;
  sessionKey_.Assign(plainSlot0.SessionKey(), SlotRecord::kSessionKeySize);
  initialized_ = true;
}

void CArchiveHistoryMan::SetKey(const uint8_t* sessionKey, const ContainerTrailer& trailer) {
  trailer_ = trailer;
  historyBlocks_ = trailer.historyBlockCount;
  sessionKey_.Assign(sessionKey, SlotRecord::kSessionKeySize);
  initialized_ = true;
}

void CArchiveHistoryMan::AddEntry(int32_t addressee, int32_t code) {
  HistoryList entry;
  entry.time = CurrentClock().LocalNow();
  entry.addressee = addressee;
  entry.code = code;
  entry.valid = 1;
  history_.push_back(entry);
}

// A fresh cipher is keyed from the session key on each call, so enciphering and deciphering are
// the same in-place pass. The key words on the stack are wiped once the cipher holds them.
void CArchiveHistoryMan::CipherBlock(uint8_t* data, size_t size) const {
  uint32_t words[CStreamCipher::kWordCount];
  for (int i = 0; i < CStreamCipher::kWordCount; ++i)
    words[i] = LoadU32(sessionKey_.data() + 4 * i);
  CStreamCipher cipher;
  cipher.SetWordCount(CStreamCipher::kWordCount);
  cipher.SetKey(words);
  SecureWipe(words, sizeof words);
  cipher.CryptBuffer(data, static_cast<int32_t>(size), data);
  cipher.Clear(false);
}

std::vector<uint8_t> CArchiveHistoryMan::EncipheredBlock() const {
  std::vector<uint8_t> block = HistoryPlaintext::Encode(addressees_, history_);
  // A block never shrinks: when it was loaded with more blocks than its entries need (another
  // writer's padding), it keeps them, so the file never has to be cut.
  const size_t loadedSize = static_cast<size_t>(kBlockSize * historyBlocks_);
  // With historyBlocks_ 3, the block is zero-padded to at least 3 * 256 = 768 bytes; a longer
  // encoding stays as it is.
  if (block.size() < loadedSize) block.resize(loadedSize, 0);
  CipherBlock(block.data(), block.size());
  return block;
}

ContainerTrailer CArchiveHistoryMan::NextTrailer() const {
  const uint64_t needed = HistoryPlaintext::BlockCountFor(addressees_.size(), history_.size());
  // The larger of needed and loaded: needing 2 with 3 loaded keeps 3, so the history area never
  // shrinks.
  const uint32_t blocks = static_cast<uint32_t>(std::max<uint64_t>(needed, historyBlocks_));
  ContainerTrailer next = trailer_;
  // The slot count stays what the container has; the history part changes.
  next.blockCount = SlotCount() + blocks;
  next.historyBlockCount = blocks;
  // The history flag is added to the existing flags; none is cleared.
  next.SetFormatFlags(static_cast<uint8_t>(trailer_.FormatFlags() | format_flag::kHistory));
  return next;
}

// A file shorter than a trailer, or an unreadable tail, counts as a mismatch.
bool CArchiveHistoryMan::TrailerMatches(CContainerFile& file, uint64_t size) const {
  if (size < ContainerTrailer::kSize) return false;
  uint8_t raw[ContainerTrailer::kSize];
  if (!file.ReadAt(size - ContainerTrailer::kSize, raw, sizeof raw)) return false;
  return ContainerTrailer::Load(raw) == trailer_;
}

CArchiveHistoryMan::SaveResult CArchiveHistoryMan::WriteNew(
    const std::filesystem::path& container) {
  // A trailer claiming more history blocks than blocks in all is refused before anything is
  // written.
  if (!initialized_ || trailer_.historyBlockCount > trailer_.blockCount) return kSaveNotInitialized;
  // A new container's history is exactly its creation entry.
  history_.clear();
  AddEntry(0, history_operation::kCreated);
  // Checked before opening the file, so an oversized table leaves the file untouched.
  if (HistoryPlaintext::BlockCountFor(addressees_.size(), history_.size()) > kMaxHistoryBlocks)
    return kSaveWriteFailed;

  CContainerFile file;
  if (!file.Open(container, CContainerFile::Mode::ReadWrite)) return kSaveCannotOpen;
  const uint64_t end = file.Size();
  const std::vector<uint8_t> block = EncipheredBlock();
  const ContainerTrailer next = NextTrailer();
  uint8_t raw[ContainerTrailer::kSize];
  next.Store(raw);
  if (!file.WriteAt(end, block.data(), block.size()) ||
      !file.WriteAt(end + block.size(), raw, sizeof raw) || !file.Sync()) {
    // Any failed write or sync cuts the file back to its old end, removing whatever part was
    // written.
    file.Truncate(end);
    return kSaveWriteFailed;
  }
  // The held state changes only after a successful sync, so a later Save treats this block as the
  // loaded one.
  trailer_ = next;
  historyBlocks_ = next.historyBlockCount;
  container_ = container;
  loaded_ = true;
  countAtLoad_ = history_.size();
  return kSaveOk;
}

CArchiveHistoryMan::LoadResult CArchiveHistoryMan::Load(const std::filesystem::path& container) {
  if (!initialized_) return kLoadNotInitialized;
  CContainerFile file;
  if (!file.Open(container, CContainerFile::Mode::Read)) return kLoadCannotOpen;
  const uint64_t size = file.Size();
  const uint8_t flags = trailer_.FormatFlags();
  const uint64_t blocks = trailer_.historyBlockCount;
  // Needs a current-form history flag, 1 to kMaxHistoryBlocks blocks within blockCount, a block
  // area that fits in the file, and a matching trailer on disk.
  if ((flags & format_flag::kHistory) == 0 || (flags & format_flag::kOldFormHistory) != 0 ||
      blocks == 0 || blocks > kMaxHistoryBlocks || blocks > trailer_.blockCount ||
      ContainerTrailer::kSize + kBlockSize * static_cast<uint64_t>(trailer_.blockCount) > size ||
      !TrailerMatches(file, size))
    return kLoadNoHistory;

  std::vector<uint8_t> block(static_cast<size_t>(kBlockSize * blocks));
  // The block sits directly before the trailer; with 2 history blocks it starts 512 + kSize bytes
  // before the end.
  if (!file.ReadAt(size - ContainerTrailer::kSize - block.size(), block.data(), block.size()))
    return kLoadNoHistory;
  CipherBlock(block.data(), block.size());
  std::vector<AddresseeEntry> addressees;
  std::vector<HistoryList> entries;
  if (!HistoryPlaintext::Decode(block.data(), block.size(), addressees, entries))
    return kLoadNoHistory;

  // Members change only after Decode succeeds, so a failed Load leaves the previous table and
  // entries in place.
  addressees_ = std::move(addressees);
  history_ = std::move(entries);
  historyBlocks_ = static_cast<uint32_t>(blocks);
  container_ = container;
  loaded_ = true;
  countAtLoad_ = history_.size();
  return kLoadOk;
}

CArchiveHistoryMan::SaveResult CArchiveHistoryMan::Save() {
  // Checked first, so Save with no new entries returns nothing-to-write even when nothing was
  // loaded.
  if (history_.size() == countAtLoad_) return kSaveNothingToWrite;
  if (!loaded_) return kSaveNotLoaded;
  if (!initialized_) return kSaveNotInitialized;
  if (HistoryPlaintext::BlockCountFor(addressees_.size(), history_.size()) > kMaxHistoryBlocks)
    return kSaveWriteFailed;

  CContainerFile file;
  if (!file.Open(container_, CContainerFile::Mode::ReadWrite)) return kSaveCannotOpen;
  const uint64_t size = file.Size();
  const uint64_t oldArea = ContainerTrailer::kSize + kBlockSize * historyBlocks_;
  // A file whose end no longer matches the held trailer has changed since Load or the last Save,
  // and is left untouched.
  if (oldArea > size || !TrailerMatches(file, size)) return kSaveContainerChanged;
  const uint64_t start = size - oldArea;

  std::vector<uint8_t> data = EncipheredBlock();
  const ContainerTrailer next = NextTrailer();
  const size_t trailerAt = data.size();
  data.resize(data.size() + ContainerTrailer::kSize);
  next.Store(data.data() + trailerAt);
  const uint64_t newEnd = start + data.size();  // never before the old end

  // Grow first: the new tail, ending in the new trailer, goes beyond the old end while the old
  // history and trailer are still in place. Whichever trailer ends the file at any moment
  // locates the slots correctly, so an interrupted save can spoil the history but never the
  // way to the body.
  if (newEnd > size) {
    // head is the part of the new data inside the old area; the rest is appended past the old end.
    const size_t head = static_cast<size_t>(size - start);
    if (!file.WriteAt(size, data.data() + head, data.size() - head) || !file.Sync()) {
      // A failed append is cut back to the old size, leaving the old history and trailer in place.
      file.Truncate(size);
      return kSaveWriteFailed;
    }
  }
  // The part inside the old area is overwritten in place; when the file did not grow, this is all
  // of the new data.
  const size_t frontLength = static_cast<size_t>(std::min(size, newEnd) - start);
  if (!file.WriteAt(start, data.data(), frontLength) || !file.Sync()) return kSaveWriteFailed;

  // The held trailer becomes the one just written, so the next Save's check expects it.
  trailer_ = next;
  historyBlocks_ = next.historyBlockCount;
  countAtLoad_ = history_.size();
  return kSaveOk;
}

bool CArchiveHistoryMan::HasHistory(const std::filesystem::path& container) {
  CContainerFile file;
  if (!file.Open(container, CContainerFile::Mode::Read)) return false;
  const uint64_t size = file.Size();
  if (size < ContainerTrailer::kSize) return false;
  uint8_t raw[ContainerTrailer::kSize];
  if (!file.ReadAt(size - ContainerTrailer::kSize, raw, sizeof raw)) return false;
  const ContainerTrailer trailer = ContainerTrailer::Load(raw);
  // The old-form flag counts here too, although Load reads only the current form.
  return trailer.HasMagic() &&
         (trailer.FormatFlags() & (format_flag::kHistory | format_flag::kOldFormHistory)) != 0;
}

std::string CArchiveHistoryMan::Name(size_t i) const {
  return i < addressees_.size() ? addressees_[i].Name() : std::string();
}

std::string CArchiveHistoryMan::Mail(size_t i) const {
  return i < addressees_.size() ? addressees_[i].Mail() : std::string();
}

std::vector<std::string> CArchiveHistoryMan::Names() const {
  std::vector<std::string> names;
  for (const AddresseeEntry& a : addressees_) names.push_back(a.Name());
  return names;
}

std::vector<std::string> CArchiveHistoryMan::Mails() const {
  std::vector<std::string> mails;
  for (const AddresseeEntry& a : addressees_) mails.push_back(a.Mail());
  return mails;
}

}  // namespace sorvane
