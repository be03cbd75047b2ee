#pragma once
// The creation of a key set from the main window: the folder for the keys (CKeyGenDialog1,
// which may take an existing key set there instead), then the key-set wizard, then the key set
// made as a job off the user-interface thread. Afterwards the window shows the new pair with
// its recipient list.

#include <functional>

#include "gui/dialogs/KeygenWizard.h"

namespace sorvane::gui {

class CHalvernDlg;

// done runs once it is over, whatever the user chose. serverKeygen (may be empty) is offered
// on the wizard's welcome page.
void RunKeySetCreation(CHalvernDlg& window, const CKeygenWizard::ServerKeygen& serverKeygen,
                       std::function<void()> done);

}  // namespace sorvane::gui
