#include "core/container/ContainerReader.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/common/UserInterface.h"
#include "core/container/ContainerFile.h"
#include "core/container/OwnKeys.h"
#include "core/crypto/SlotTable.h"
#include "core/files/WipeReport.h"
#include "core/keystore/CryptoReport.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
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
  {
    CContainerFile probe;
    if (!probe.Open(container, CContainerFile::Mode::Read)) {
      const int error = errno != 0 ? errno : EIO;
      ui_.Error(
          TrFormat(TextId::DecryptInputFailed, container.string().c_str(), std::strerror(error)));
      return Outcome::Skipped;
    }
  }
  Outcome found = Outcome::Skipped;
  {
    // Layout and slot are read while no other run rewrites the history behind them (the file
    // would change its size between the two).
    CFileLock lock;
    switch (lock.LockFile(container)) {
      case CFileLock::Result::Locked:
        break;
      case CFileLock::Result::Busy:
        ui_.Warn(TrFormat(TextId::DecryptContainerBusy, container.string().c_str()));
        return Outcome::Skipped;
      case CFileLock::Result::Failed:
        ui_.Error(TrFormat(TextId::DecryptInputFailed, container.string().c_str(),
                           std::strerror(lock.Error())));
        return Outcome::Skipped;
    }
    if (!CheckContainerForReading(container, ui_, out.layout)) return Outcome::Skipped;
    found = FindSlot(container, own, purpose, out);
  }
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
      if (file.ReadError() != 0) {
        ui_.Error(TrFormat(TextId::DecryptInputFailed, container.string().c_str(),
                           std::strerror(file.ReadError())));
      } else {
        ui_.Error(Tr(TextId::ContainerDamaged));
      }
      return Outcome::Skipped;
    }
    CSlotTable table;
    if (table.LoadSlots(static_cast<int32_t>(count), chunk.data(), chunk.size()) != 1) {
      ui_.Error(Tr(TextId::ContainerDamaged));
      return Outcome::Skipped;
    }
    CryptoResult prepared;
    const COwnSlotKey& key = own.SlotKey(prepared);
    if (!prepared) {
      ReportCryptApiError(ui_, prepared);
      return noSlot();
    }
    int32_t index = CSlotTable::kNotFound;
    const CryptoResult found = table.OpenOwnSlot(key, index);
    ReportCryptApiError(ui_, found);
    if (index < 0) continue;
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
  if (limit == 0 || purpose == ReaderPurpose::HistoryView) return Outcome::Opened;
  out.openingToRecord = true;
  if (purpose == ReaderPurpose::Decrypt) {
    CContainerFile writable;
    if (!writable.Open(out.path, CContainerFile::Mode::ReadWrite)) {
      ui_.Error(TrFormat(TextId::DecryptLimitNotRecorded, out.path.string().c_str(),
                         std::strerror(errno)));
      return Outcome::Skipped;
    }
    return Outcome::Opened;
  }
  int error = 0;
  switch (RecordOpening(out, error)) {
    case RecordResult::Recorded:
      return Outcome::Opened;
    case RecordResult::Busy:
      ui_.Warn(TrFormat(TextId::DecryptContainerBusy, out.path.string().c_str()));
      return Outcome::Skipped;
    case RecordResult::Failed:
      break;
  }
  ui_.Error(
      TrFormat(TextId::DecryptLimitNotRecorded, out.path.string().c_str(), std::strerror(error)));
  return Outcome::Skipped;
}

CContainerReader::RecordResult CContainerReader::RecordOpening(OpenedContainer& opened,
                                                               int& error) {
  error = 0;
  if (!opened.openingToRecord) return RecordResult::Recorded;
  CFileLock lock;
  switch (lock.LockFile(opened.path)) {
    case CFileLock::Result::Locked:
      break;
    case CFileLock::Result::Busy:
      return RecordResult::Busy;
    case CFileLock::Result::Failed:
      error = lock.Error();
      return RecordResult::Failed;
  }
  const auto failed = [&error](int code) {
    error = code != 0 ? code : EIO;
    return RecordResult::Failed;
  };
  CContainerFile file;
  if (!file.Open(opened.path, CContainerFile::Mode::ReadWrite)) return failed(errno);
  // Another run may have grown the history since the container was opened: the slot is found
  // through the layout as it is now.
  ContainerLayout layout;
  if (ReadContainerLayout(file, layout) != ContainerCheck::Ok) return failed(ESTALE);
  const std::optional<SlotRecord> stored = ReadSlot(file, layout, opened.slotIndex);
  if (!stored) return failed(ESTALE);
  SlotRecord now = *stored;
  SecureBuffer sessionKey(opened.SessionKey(), SlotRecord::kSessionKeySize);
  now.CipherTail(sessionKey.data());
  const SlotRecord& mine = opened.plainSlot;
  if (std::memcmp(now.data(), mine.data(), SlotRecord::kSessionKeyOffset) != 0 ||
      !(now.CreationTime() == mine.CreationTime()) || now.LimitSeconds() != mine.LimitSeconds())
    return failed(ESTALE);  // not the slot that was opened
  // The limit starts with the first opening recorded, whichever run that was.
  const bool startsLimit = opened.firstDecryption && now.LimitBaseTime() == now.CreationTime();
  if (startsLimit) now.SetLimitBaseTime(mine.LimitBaseTime());
  now.SetCounter(now.Counter() + 1);
  now.CipherTail(sessionKey.data());
  errno = 0;
  if (!WriteBackSlotLimits(file, layout, opened.slotIndex, now, startsLimit)) return failed(errno);
  opened.openingToRecord = false;
  return RecordResult::Recorded;
}

}  // namespace sorvane
