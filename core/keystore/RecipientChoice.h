#pragma once
// CRecipientChoice: the recipients of one encryption (RecipientCandidates and RecipientsChosen,
// buttons KeyListSelAddButton and KeyListSelRemoveButton). The candidates are the entries of the
// member table of the open list folder (auth keys); the chosen entries' key files go to the
// encryption, which stamps their entries as used once it has produced a container.

#include <filesystem>
#include <vector>

#include "core/common/UserInterface.h"

namespace sorvane {

class CKeyManager;

class CRecipientChoice {
 public:
  CRecipientChoice(CKeyManager& keys, IUserInterface& ui);

  // False, after NoAuthKeyRegistered, when no auth key is registered.
  bool Open();

  // Indexes of the member table not chosen yet, in table order.
  std::vector<int> Candidates() const;
  const std::vector<int>& Chosen() const { return chosen_; }
  // KeyListSelAddButton / KeyListSelRemoveButton; false when the index is no candidate (or not
  // chosen).
  bool Add(int memberIndex);
  bool Remove(int memberIndex);

  // The key files of the chosen entries. Empty, after NoRecipientChosen, when
  // nothing is chosen.
  std::vector<std::filesystem::path> Confirm();

 private:
  CKeyManager& keys_;
  IUserInterface& ui_;
  std::vector<int> chosen_;
};

}  // namespace sorvane
