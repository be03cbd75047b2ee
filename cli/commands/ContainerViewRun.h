#pragma once
// The common run of the commands that show what a container's history block holds (history,
// addressees): arguments, then for each container named the view opened (usecases::
// CContainerViews) and printed.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "usecases/ContainerViews.h"

namespace sorvane::cli {

class CCliContext;

struct ContainerView {
  usecases::CContainerViews::OpenView open;
  std::function<void(std::ostream& out)> print;  // what the view opened last holds
};

// Exit code: success when every container was shown.
int RunContainerView(CCliContext& context, const std::vector<std::string>& args,
                     const char* commandName, const ContainerView& view);

}  // namespace sorvane::cli
