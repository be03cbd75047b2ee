/*
 * Builds what the history view shows. OpenContainerHistory first checks that the file claims a
 * history, then opens the user's slot with CContainerReader, keys CArchiveHistoryMan with the
 * session key and the trailer, and loads the block. HistoryRows turns the loaded entries into
 * display rows. LimitFieldText writes the decryption limit either as a bare length, when counting
 * has not started, or as an expiry date. CHistoryView::Open runs these steps in order and keeps
 * the rows, the limit values and the limit text.
 */
#include "core/container/HistoryView.h"

#include "core/container/HistoryBlock.h"
#include "core/container/OwnKeys.h"
#include "texts/Catalogue.h"

namespace sorvane {

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSecondsPerHour = 3600;
constexpr uint32_t kSecondsPerMinute = 60;

// SYSTEMTIME fields are 16-bit, so each one is passed as int to match the %d conversions of the
// formats.
int Field(uint16_t value) { return static_cast<int>(value); }

}  // namespace

std::string HistoryRowTimeText(const SYSTEMTIME& t) {
  return TrFormat(TextId::ViewHistoryRowTime, Field(t.wYear), Field(t.wMonth), Field(t.wDay),
                  Field(t.wHour), Field(t.wMinute));
}

std::string SelectorTimeText(const SYSTEMTIME& t) {
  return TrFormat(TextId::ViewSelectorTime, Field(t.wYear), Field(t.wMonth), Field(t.wDay),
                  Field(t.wHour), Field(t.wMinute), Field(t.wSecond));
}

std::string TransferSelectorTimeText(const SYSTEMTIME& t) {
  return TrFormat(TextId::ViewTransferSelectorTime, Field(t.wYear), Field(t.wMonth), Field(t.wDay),
                  Field(t.wHour), Field(t.wMinute), Field(t.wSecond));
}

std::string WeekdayText(int dayOfWeek) {
  static constexpr TextId kDays[7] = {TextId::ViewWeekdaySunday,   TextId::ViewWeekdayMonday,
                                      TextId::ViewWeekdayTuesday,  TextId::ViewWeekdayWednesday,
                                      TextId::ViewWeekdayThursday, TextId::ViewWeekdayFriday,
                                      TextId::ViewWeekdaySaturday};
  // This keeps the index in 0..6 for any int, including negative ones. For example, -1 gives ((-1
  // % 7) + 7) % 7 = 6, which is Saturday, and 9 gives 2, which is Tuesday.
  const int index = ((dayOfWeek % 7) + 7) % 7;
  return Tr(kDays[index]);
}

std::string ExpiryText(std::time_t expiry) {
  const SYSTEMTIME t = SystemTimeFromTimeT(expiry);
  const std::string weekday = WeekdayText(t.wDayOfWeek);
  return TrFormat(TextId::ViewLimitExpiry, Field(t.wYear), Field(t.wMonth), Field(t.wDay),
                  weekday.c_str(), Field(t.wHour), Field(t.wMinute), Field(t.wSecond));
}

std::string LimitFieldText(uint32_t limitSeconds, const SYSTEMTIME& created,
                           const SYSTEMTIME& base) {
  if (limitSeconds == 0) return Tr(TextId::ViewLimitNone);
  // A zero base means counting started at creation, so it is handled as an expiry below and not
  // here.
  if (!base.IsZero() && base == created) {
    // Counted from a first decryption that has not happened: only the length can be shown.
    std::string text = Tr(TextId::ViewLimitFromFirstDecryption);
    // Example: 90061 seconds gives 1 day, and the remaining 3661 seconds give 1 hour, 1 minute and
    // 1 second.
    const uint32_t days = limitSeconds / kSecondsPerDay;
    if (days > 0) text += TrFormat(TextId::ViewLimitDays, static_cast<int>(days));
    const uint32_t rest = limitSeconds % kSecondsPerDay;
    text += TrFormat(TextId::ViewLimitSpan, static_cast<int>(rest / kSecondsPerHour),
                     static_cast<int>(rest % kSecondsPerHour / kSecondsPerMinute),
                     static_cast<int>(rest % kSecondsPerMinute));
    return text;
  }
  // A zero base falls back to the creation time, so the expiry is the creation time plus the
  // limit.
  const std::time_t start = TimeTFromSystemTime(base.IsZero() ? created : base);
  // 64-bit sum: a start near the end of time_t's range plus a 32-bit limit stays exact.
  const int64_t expiry = static_cast<int64_t>(start) + static_cast<int64_t>(limitSeconds);
  return ExpiryText(static_cast<std::time_t>(expiry));
}

std::vector<HistoryRow> HistoryRows(const CArchiveHistoryMan& history) {
  std::vector<HistoryRow> rows;
  rows.reserve(history.Entries().size());
  for (const HistoryList& entry : history.Entries()) {
    HistoryRow row;
    row.time = entry.time;
    row.addressee = entry.addressee;
    row.code = entry.code;
    row.timeText = HistoryRowTimeText(entry.time);
    row.operationText = Tr(HistoryOperationText(entry.code));
    // The index comes from the file: a negative one names nobody.
    if (entry.addressee >= 0) {
      const size_t index = static_cast<size_t>(entry.addressee);
      row.name = history.Name(index);
      row.mail = history.Mail(index);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

HistoryOpen OpenContainerHistory(IUserInterface& ui, const std::filesystem::path& container,
                                 const OwnKeys& own, ReaderPurpose purpose, OpenedContainer& opened,
                                 CArchiveHistoryMan& history) {
  // The flags are checked before the reader runs, so a container without a history is answered
  // without any message from the reader.
  if (!CArchiveHistoryMan::HasHistory(container)) return HistoryOpen::NoHistory;
  CContainerReader reader(ui);
  switch (reader.Open(container, own, purpose, opened)) {
    case CContainerReader::Outcome::Opened:
      break;
    case CContainerReader::Outcome::Skipped:
      return HistoryOpen::Skipped;
    case CContainerReader::Outcome::Stopped:
      return HistoryOpen::Stopped;
    case CContainerReader::Outcome::Expired:
      return HistoryOpen::Expired;
  }
  // The opened layout is checked again, because the reader's view of the file decides whether a
  // history block exists.
  if (!opened.layout.HasHistory()) return HistoryOpen::NoHistory;
  history.SetKey(opened.SessionKey(), opened.layout.trailer);
  // Any load result other than kLoadOk counts as Unreadable.
  if (history.Load(container) != CArchiveHistoryMan::kLoadOk) return HistoryOpen::Unreadable;
  return HistoryOpen::Loaded;
}

HistoryOpen CHistoryView::Open(const std::filesystem::path& container, const OwnKeys& own) {
  // The state is reset first, so any return other than Loaded leaves the rows, the limit and the
  // limit text empty.
  rows_.clear();
  limitText_.clear();
  limit_ = Limit();
  OpenedContainer opened;
  CArchiveHistoryMan history;
  const HistoryOpen result =
      OpenContainerHistory(ui_, container, own, ReaderPurpose::HistoryView, opened, history);
  if (result != HistoryOpen::Loaded) return result;
  rows_ = HistoryRows(history);
  // The reader starts the limit in memory when this opening would be the first decryption;
  // the file still holds the creation time as the base, and that is what the view describes.
  const SlotRecord& slot = opened.plainSlot;
  const SYSTEMTIME created = slot.CreationTime();
  // When this opening would be the first decryption, the base is set equal to the creation time,
  // so LimitFieldText takes its "not yet started" branch.
  const SYSTEMTIME base = opened.firstDecryption ? created : slot.LimitBaseTime();
  limit_ = Limit{slot.LimitSeconds(), created, base};
  limitText_ = LimitFieldText(limit_.seconds, limit_.created, limit_.base);
  return result;
}

}  // namespace sorvane
