/*
 * Lists a container's addressees as tab-separated lines by giving RunContainerView two callbacks.
 * One opens the file into a CAddresseeView with the user's own keys. The other prints the first
 * two column headings and then one name and mail line per row. Both capture the local view by
 * reference, so they are only valid during this call.
 */
#include "cli/commands/AddresseesCommand.h"

#include <ostream>

#include "cli/CliContext.h"
#include "cli/commands/ContainerViewRun.h"
#include "core/container/AddresseeView.h"
#include "core/container/OwnKeys.h"
#include "texts/Catalogue.h"

namespace sorvane::cli {

std::string CAddresseesCommand::Summary() const { return Tr(TextId::CliAddresseesSummary); }

std::string CAddresseesCommand::Usage() const { return Tr(TextId::CliAddresseesUsage); }

int CAddresseesCommand::Run(CCliContext& context, const std::vector<std::string>& args) {
  // The table lives in the history block: without one there is nothing to list.
  CAddresseeView view(context.Ui());
  ContainerView shown;
  shown.open = [&view](const std::filesystem::path& file, const OwnKeys& own) {
    return view.Open(file, own);
  };
  shown.print = [&view](std::ostream& out) {
    const std::vector<std::string> headings = CAddresseeView::Headings();
    out << headings[0] << '\t' << headings[1] << '\n';
    for (const AddresseeRow& row : view.Rows()) out << row.name << '\t' << row.mail << '\n';
  };
  return RunContainerView(context, args, Name(), shown);
}

}  // namespace sorvane::cli
