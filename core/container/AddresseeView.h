#pragma once
// CAddresseeView: the addressee table of a container, in slot order, as the two-column list
// ViewColumnUserName / ViewColumnMail shows it. The table lives in the history block, so only
// containers with a history have one; the user's own slot is opened first (for viewing: nothing
// written).

#include <filesystem>
#include <string>
#include <vector>

#include "core/container/HistoryView.h"

namespace sorvane {

class IUserInterface;
struct OwnKeys;

struct AddresseeRow {
  std::string name;
  std::string mail;
};

class CAddresseeView {
 public:
  explicit CAddresseeView(IUserInterface& ui) : ui_(ui) {}

  HistoryOpen Open(const std::filesystem::path& container, const OwnKeys& own);

  const std::vector<AddresseeRow>& Rows() const { return rows_; }
  // The column headings, in column order.
  static std::vector<std::string> Headings();

 private:
  IUserInterface& ui_;
  std::vector<AddresseeRow> rows_;
};

}  // namespace sorvane
