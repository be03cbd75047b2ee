#pragma once
// CHistoryView: what the history view of a container shows. It opens the user's own slot with
// the full reader (for viewing: the decryption counter and the limit start are not written),
// loads the history block with the slot's session key and turns it into rows (time, operation,
// addressee's name and e-mail) and the text of the limit field (ViewLimitLabel).
//
// The text functions below are the view's formats; the addressee view and the transfer
// selector use them too.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ContainerReader.h"
#include "platform/SystemTime.h"

namespace sorvane {

class IUserInterface;
struct OwnKeys;

// "%d/%d/%d %02d:%02d" (year, month, day, hour, minute) of a history entry.
std::string HistoryRowTimeText(const SYSTEMTIME& time);
// "%d/%d/%d %d:%d:%d" of the container selector of the history view.
std::string SelectorTimeText(const SYSTEMTIME& time);
// "%d/%d/%d %02d:%02d:%02d" of the transfer selector.
std::string TransferSelectorTimeText(const SYSTEMTIME& time);
// The weekday name, 0 = Sunday .. 6 = Saturday (taken modulo 7).
std::string WeekdayText(int dayOfWeek);
// An expiry in local time: ViewLimitExpiry or its English form.
std::string ExpiryText(std::time_t expiry);
// The limit field from a slot's limit (offset 196), creation time (180) and limit base time
// (232) as stored in the file: ViewLimitNone for no limit; for a limit counted from a first
// decryption that has not happened yet (base equal to the creation time)
// ViewLimitFromFirstDecryption, the whole days with ViewLimitDays when there is at least one, and
// the rest as ViewLimitSpan; otherwise the expiry (base time, or the creation time when the base is
// zero, plus the limit).
std::string LimitFieldText(uint32_t limitSeconds, const SYSTEMTIME& created,
                           const SYSTEMTIME& base);

struct HistoryRow {
  SYSTEMTIME time;
  int32_t addressee = 0;
  int32_t code = 0;
  std::string timeText;  // HistoryRowTimeText
  std::string
      operationText;  // HistoryOperationCreated, HistoryOperationUpdated, HistoryOperationViewed,
                      // HistoryOperationDecrypted or HistoryOperationUnknown
  std::string name;   // the addressee's; empty for an index outside the table
  std::string mail;
};

// The rows of a loaded history, in file order.
std::vector<HistoryRow> HistoryRows(const CArchiveHistoryMan& history);

// Opens the user's slot of a container and loads its history. Shared by the history view, the
// addressee view and the transfer choice, which differ in the reader's purpose.
enum class HistoryOpen {
  Loaded,
  NoHistory,   // the container's flags say it carries no history (nothing was shown)
  Unreadable,  // it claims a history, but the block cannot be read (nothing was shown)
  Skipped,     // the reader refused the container with a message
  Stopped,     // the reader stopped with a message (impersonation, clock, format)
  Expired,     // the limit had run out: the reader wiped the container
};
HistoryOpen OpenContainerHistory(IUserInterface& ui, const std::filesystem::path& container,
                                 const OwnKeys& own, ReaderPurpose purpose, OpenedContainer& opened,
                                 CArchiveHistoryMan& history);

class CHistoryView {
 public:
  explicit CHistoryView(IUserInterface& ui) : ui_(ui) {}

  // Opens container for viewing and fills the rows and the limit field.
  HistoryOpen Open(const std::filesystem::path& container, const OwnKeys& own);

  // What the limit field is made from (LimitFieldText), for a front end that shows the field
  // again in another language.
  struct Limit {
    uint32_t seconds = 0;
    SYSTEMTIME created{};
    SYSTEMTIME base{};
  };

  const std::vector<HistoryRow>& Rows() const { return rows_; }
  const std::string& LimitText() const { return limitText_; }
  const Limit& LimitValues() const { return limit_; }

 private:
  IUserInterface& ui_;
  std::vector<HistoryRow> rows_;
  std::string limitText_;
  Limit limit_;
};

}  // namespace sorvane
