/*
 * Collects the mail recipients for forwarding containers. AddContainer opens each container's
 * history and turns the outcome into Added, Refused or Stopped. Only loaded containers are
 * recorded and have their new addresses appended. The chosen_ flags run parallel to candidates_,
 * because both grow together, so index i means the same address in both.
 */
#include "core/container/TransferChoice.h"

#include <algorithm>

#include "core/common/UserInterface.h"
#include "core/container/HistoryView.h"
#include "core/container/OwnKeys.h"
#include "texts/Catalogue.h"

namespace sorvane {

namespace {

// Empty text and any byte below 0x20 or equal to 0x7F make an address unofferable; bytes from 0x80
// upward pass. "a\nb" is refused.
bool IsOfferable(const std::string& mail) {
  if (mail.empty()) return false;
  return std::none_of(mail.begin(), mail.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

}  // namespace

CTransferChoice::Added CTransferChoice::AddContainer(const std::filesystem::path& container,
                                                     const OwnKeys& own) {
  OpenedContainer opened;
  CArchiveHistoryMan history;
  switch (OpenContainerHistory(ui_, container, own, ReaderPurpose::Transfer, opened, history)) {
    case HistoryOpen::Loaded:
      break;
    case HistoryOpen::NoHistory:
    case HistoryOpen::Unreadable:
      ui_.Warn(Tr(TextId::MailTransferNoHistory));
      return Added::Refused;
    // Skipped refuses without a warning of its own here.
    case HistoryOpen::Skipped:
      return Added::Refused;
    case HistoryOpen::Stopped:
    case HistoryOpen::Expired:
      return Added::Stopped;
  }
  containers_.push_back(container);
  for (const std::string& mail : history.Mails()) {
    if (!IsOfferable(mail)) continue;
    // Matching is exact and case-sensitive, so "A@x" and "a@x" are both offered.
    if (std::find(candidates_.begin(), candidates_.end(), mail) != candidates_.end()) continue;
    candidates_.push_back(mail);
    // New candidates start unchosen.
    chosen_.push_back(false);
  }
  return Added::Added;
}

// Choose and Drop check the index against chosen_, which has the same length as candidates_.
bool CTransferChoice::Choose(size_t candidate) {
  if (candidate >= chosen_.size()) return false;
  chosen_[candidate] = true;
  return true;
}

bool CTransferChoice::Drop(size_t candidate) {
  if (candidate >= chosen_.size()) return false;
  chosen_[candidate] = false;
  return true;
}

void CTransferChoice::ChooseAll() { std::fill(chosen_.begin(), chosen_.end(), true); }

bool CTransferChoice::IsChosen(size_t candidate) const {
  return candidate < chosen_.size() && chosen_[candidate];
}

// Walks candidates_ in order, so the result keeps first-appearance order.
std::vector<std::string> CTransferChoice::Confirm() {
  std::vector<std::string> chosen;
  for (size_t i = 0; i < candidates_.size(); ++i) {
    if (chosen_[i]) chosen.push_back(candidates_[i]);
  }
  if (chosen.empty()) ui_.Warn(Tr(TextId::MailTransferNoAddressee));
  return chosen;
}

std::string CTransferChoice::Subject() { return Tr(TextId::MailContainerSubject); }

}  // namespace sorvane
