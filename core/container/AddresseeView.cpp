/*
 * Fills the view's rows from a container's history addressee table, in table order, through
 * OpenContainerHistory.
 */
#include "core/container/AddresseeView.h"

#include "core/container/OwnKeys.h"
#include "texts/Catalogue.h"

namespace sorvane {

HistoryOpen CAddresseeView::Open(const std::filesystem::path& container, const OwnKeys& own) {
  // Cleared first, so any result other than Loaded leaves the view with no rows.
  rows_.clear();
  OpenedContainer opened;
  CArchiveHistoryMan history;
  const HistoryOpen result =
      OpenContainerHistory(ui_, container, own, ReaderPurpose::HistoryView, opened, history);
  if (result != HistoryOpen::Loaded) return result;
  for (const AddresseeEntry& entry : history.Addressees())
    rows_.push_back(AddresseeRow{entry.Name(), entry.Mail()});
  return result;
}

std::vector<std::string> CAddresseeView::Headings() {
  return {Tr(TextId::ViewColumnUserName), Tr(TextId::ViewColumnMail)};
}

}  // namespace sorvane
