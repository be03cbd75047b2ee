#include "core/files/WipeReport.h"

#include <cstring>

#include "core/common/UserInterface.h"
#include "core/files/SecureDelete.h"
#include "texts/Catalogue.h"

namespace sorvane {

// Reports by outcome: nothing for a full wipe, a warning for a bare unlink, and an error with the
// strerror text otherwise. An unlinked file still counts as removed.
bool WipeAndReport(IUserInterface& ui, const std::filesystem::path& path) {
  const WipeOutcome outcome = WipeFileReporting(path);
  switch (outcome.kind) {
    case WipeOutcome::Kind::Wiped:
      break;
    case WipeOutcome::Kind::Unlinked:
      ui.Warn(TrFormat(TextId::WipeUnlinkedOnly, path.string().c_str()));
      break;
    case WipeOutcome::Kind::Failed:
      ui.Error(
          TrFormat(TextId::WipeFailedCause, path.string().c_str(), std::strerror(outcome.error)));
      break;
  }
  return outcome.Removed();
}

}  // namespace sorvane
