#pragma once
// What the history view shows of one container: its history rows, the values its limit field
// is made from, and its addressee table (for the addressee view).

#include <filesystem>
#include <vector>

#include "core/container/AddresseeView.h"
#include "core/container/HistoryView.h"

namespace sorvane::gui {

struct ContainerHistory {
  std::filesystem::path path;
  std::vector<HistoryRow> rows;
  CHistoryView::Limit limit;
  std::vector<AddresseeRow> addressees;
};

}  // namespace sorvane::gui
