/*
 * Keeps one encryption's recipients as indexes into the key manager's member table. Open clears
 * the choice and refuses an empty table. Add and Remove edit the choice without duplicates, and
 * Confirm turns the indexes into key file paths.
 */
#include "core/keystore/RecipientChoice.h"

#include <algorithm>

#include "core/keystore/KeyManager.h"
#include "texts/Catalogue.h"

namespace sorvane {

CRecipientChoice::CRecipientChoice(CKeyManager& keys, IUserInterface& ui) : keys_(keys), ui_(ui) {}

bool CRecipientChoice::Open() {
  chosen_.clear();
  if (keys_.MemberCount() > 0) return true;
  ui_.Warn(Tr(TextId::NoAuthKeyRegistered));
  return false;
}

std::vector<int> CRecipientChoice::Candidates() const {
  std::vector<int> candidates;
  for (int i = 0; i < keys_.MemberCount(); ++i) {
    // An index is a candidate only while it is absent from chosen_, so candidates keep table
    // order.
    if (std::find(chosen_.begin(), chosen_.end(), i) == chosen_.end()) candidates.push_back(i);
  }
  return candidates;
}

bool CRecipientChoice::Add(int memberIndex) {
  if (memberIndex < 0 || memberIndex >= keys_.MemberCount()) return false;
  if (std::find(chosen_.begin(), chosen_.end(), memberIndex) != chosen_.end()) return false;
  chosen_.push_back(memberIndex);
  return true;
}

bool CRecipientChoice::Remove(int memberIndex) {
  const auto it = std::find(chosen_.begin(), chosen_.end(), memberIndex);
  if (it == chosen_.end()) return false;
  chosen_.erase(it);
  return true;
}

std::vector<std::filesystem::path> CRecipientChoice::Confirm() {
  std::vector<std::filesystem::path> keyFiles;
  for (const int index : chosen_) {
    const std::filesystem::path file = keys_.GetKeyFilePath(index);
    // Indexes whose path comes back empty are dropped, so the result can be shorter than Chosen();
    // the warning appears only when none remain.
    if (!file.empty()) keyFiles.push_back(file);
  }
  if (keyFiles.empty()) {
    ui_.Warn(Tr(TextId::NoRecipientChosen));
  }
  return keyFiles;
}

}  // namespace sorvane
