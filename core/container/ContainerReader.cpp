#include "core/container/ContainerReader.h"

#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/common/UserInterface.h"
#include "core/container/ContainerFile.h"
#include "core/container/OwnKeys.h"
#include "core/crypto/SlotTable.h"
#include "core/files/WipeReport.h"
#include "core/keystore/CryptoReport.h"
#include "platform/Clock.h"
#include "texts/Catalogue.h"

namespace sorvane {

namespace {

TextId NoSlotText(ReaderPurpose purpose) {
  switch (purpose) {
    case ReaderPurpose::HistoryView:
      return TextId::DecryptNoPermissionHistory;
    case ReaderPurpose::Transfer:
      return TextId::DecryptNoPermissionTransfer;
    case ReaderPurpose::Decrypt:
      break;
  }
  return TextId::DecryptNoPermission;
}

}  // namespace

CContainerReader::Outcome CContainerReader::Open(const std::filesystem::path& container,
                                                 const OwnKeys& own, ReaderPurpose purpose,
                                                 OpenedContainer& out) {
  out = OpenedContainer{};
  out.path = container;
  if (!CheckContainerForReading(container, ui_, out.layout)) return Outcome::Skipped;
  const Outcome found = FindSlot(container, own, purpose, out);
  if (found != Outcome::Opened) return found;
  return CheckSlot(own, purpose, out);
}

CContainerReader::Outcome CContainerReader::FindSlot(const std::filesystem::path& container,
                                                     const OwnKeys& own, ReaderPurpose purpose,
                                                     OpenedContainer& out) {
  const auto noSlot = [&]() {
    if (purpose == ReaderPurpose::Decrypt)
      ui_.Warn(TrFormat(TextId::DecryptNoPermission, container.string().c_str()));
    else
      ui_.Warn(Tr(NoSlotText(purpose)));
    return Outcome::Skipped;
  };

  CContainerFile file;
  if (!file.Open(container, CContainerFile::Mode::Read) || file.Size() != out.layout.fileSize) {
    ui_.Error(Tr(TextId::ContainerDamaged));
    return Outcome::Skipped;
  }
  // Only the slot table is searched: a history block is no slot, and a "slot" found there
  // would point the write-back into the history.
  const uint32_t slots = out.layout.slotCount;
  std::vector<uint8_t> chunk;
  for (uint32_t first = 0; first < slots; first += kSlotsPerSearch) {
    const uint32_t count = slots - first < kSlotsPerSearch ? slots - first : kSlotsPerSearch;
    if (!ReadBlocks(file, out.layout, first, count, chunk)) {
      ui_.Error(Tr(TextId::ContainerDamaged));
      return Outcome::Skipped;
    }
    CSlotTable table;
    if (table.LoadSlots(static_cast<int32_t>(count), chunk.data(), chunk.size()) != 1) {
      ui_.Error(Tr(TextId::ContainerDamaged));
      return Outcome::Skipped;
    }
    int32_t index = CSlotTable::kNotFound;
    const CryptoResult found = table.FindOwnSlot(own.publicKeyPath, own.privateKeyPath, index);
    if (found.Code() == CryptoFailure::KeyFileUnreadable) {
      ui_.Error(Tr(TextId::DecryptKeyFilesMissing));
      return Outcome::Skipped;
    }
    ReportCryptApiError(ui_, found);
    if (index < 0) continue;
    const CryptoResult unwrapped =
        table.UnwrapSlot(static_cast<uint32_t>(index), own.privateKeyPath);
    if (!unwrapped) {
      ReportCryptApiError(ui_, unwrapped);
      return noSlot();
    }
    uint8_t* record = table.GetSlot(index);
    SecureBuffer sessionKey(record + SlotRecord::kSessionKeyOffset, SlotRecord::kSessionKeySize);
    table.CipherSlotTail(static_cast<uint32_t>(index), sessionKey.data());
    out.slotIndex = first + static_cast<uint32_t>(index);
    out.plainSlot = SlotRecord(record);
    return Outcome::Opened;
  }
  return noSlot();
}

CContainerReader::Outcome CContainerReader::CheckSlot(const OwnKeys& own, ReaderPurpose purpose,
                                                      OpenedContainer& out) {
  SlotRecord& slot = out.plainSlot;

  // a. Identity: the person the sender meant, the sender himself, or a slot made for a plain
  //    public key in a container that names its sender.
  const std::optional<KeyIdentityDigest> mine = own.IdentityDigest();
  if (!mine) {
    ui_.Error(Tr(TextId::DecryptKeyFilesMissing));
    return Outcome::Skipped;
  }
  const bool plainKeySlot = (out.layout.formatFlags & format_flag::kSenderIdentity) != 0 &&
                            slot.RecipientDigest().IsZero();
  if (*mine != slot.RecipientDigest() && *mine != slot.SenderDigest() && !plainKeySlot) {
    ui_.Error(Tr(TextId::DecryptImpersonation));
    return Outcome::Stopped;
  }

  // b. Where the limit period starts.
  const IClock& clock = CurrentClock();
  const std::time_t now = clock.Now();
  const SYSTEMTIME created = slot.CreationTime();
  const SYSTEMTIME base = slot.LimitBaseTime();
  std::time_t start = 0;
  if (!base.IsZero() && base == created) {
    slot.SetLimitBaseTime(clock.LocalNow());
    out.firstDecryption = true;
    start = now;
  } else if (!base.IsZero()) {
    start = TimeTFromSystemTime(base);
  } else {
    start = TimeTFromSystemTime(created);
  }
  out.elapsedSeconds = static_cast<int64_t>(now) - static_cast<int64_t>(start);
  const uint32_t limit = slot.LimitSeconds();

  // c. A start a minute or more in the future means a wrong clock on one side.
  if (limit != 0 && out.elapsedSeconds / 60 < 0) {
    ui_.Error(Tr(TextId::DecryptClockAbnormal));
    return Outcome::Stopped;
  }

  // d. Format word.
  if (CheckSlotFormat(slot) != ContainerCheck::Ok) {
    ui_.Error(Tr(TextId::ContainerNewerVersion));
    return Outcome::Stopped;
  }

  // e. Expiry: the container is destroyed. Times are stored as local times without a zone, so
  // a period that runs from the creation time (the sender's clock) can read up to the largest
  // time-zone difference too long on this side: such a container is refused, not destroyed.
  // A period that runs from the first decryption started on this machine's own clock.
  const int64_t overdue = out.elapsedSeconds - static_cast<int64_t>(limit);
  if (limit != 0 && !out.firstDecryption && overdue >= 0) {
    if (base.IsZero() && overdue < kLargestTimeZoneDifferenceSeconds) {
      ui_.Error(Tr(TextId::DecryptExpiredTimeZone));
      return Outcome::Skipped;
    }
    ui_.Error(Tr(TextId::DecryptExpired));
    WipeAndReport(ui_, out.path);
    return Outcome::Expired;
  }

  // f. Count this opening and record it in the file when a limit depends on it.
  slot.SetCounter(slot.Counter() + 1);
  if (limit != 0 && purpose != ReaderPurpose::HistoryView && !WriteBack(out)) {
    ui_.Error(TrFormat(TextId::DecryptLimitNotRecorded, out.path.string().c_str()));
    return Outcome::Skipped;
  }
  return Outcome::Opened;
}

bool CContainerReader::WriteBack(const OpenedContainer& opened) {
  SlotRecord stored = opened.plainSlot;
  SecureBuffer sessionKey(opened.SessionKey(), SlotRecord::kSessionKeySize);
  stored.CipherTail(sessionKey.data());
  CContainerFile file;
  if (!file.Open(opened.path, CContainerFile::Mode::ReadWrite)) return false;
  return WriteBackSlotLimits(file, opened.layout, opened.slotIndex, stored, opened.firstDecryption);
}

}  // namespace sorvane
