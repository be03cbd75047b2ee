#pragma once
// The key-pair selection of the main window ("鍵の選択"): the private-key file, the public-key
// file unless the matching one lies beside it, the check with the way back to the previous pair
// on failure, and the owner page of the key-set wizard when the pair has no key list folder
// yet. Afterwards the window shows the pair now selected.

namespace sorvane::gui {

class CHalvernDlg;

void RunKeyPairSelection(CHalvernDlg& window);

}  // namespace sorvane::gui
