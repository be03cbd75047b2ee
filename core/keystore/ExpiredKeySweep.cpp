/*
 * Removes auth keys whose expiry has passed. Under the key manager's list lock, each folder is
 * opened in turn, its expired member entries are dropped and its tables are saved. After the lock
 * is released, the key files are wiped and the result is optionally reported. The key manager
 * keeps one open folder, so the folder open before the sweep is reopened at the end.
 */
#include "core/keystore/ExpiredKeySweep.h"

#include <cstdio>

#include "core/files/SecureDelete.h"
#include "core/keystore/KeyManager.h"
#include "platform/Clock.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

std::string DateText(const SYSTEMTIME& st) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u", static_cast<unsigned>(st.wYear),
                static_cast<unsigned>(st.wMonth), static_cast<unsigned>(st.wDay));
  return text;
}

// Expired once the expiry lies a full minute or more in the past: (expiry - now) / 60,
// truncated toward zero, is negative.
bool IsExpired(const SYSTEMTIME& expiry, std::time_t now) {
  // A zero year marks no expiry. Integer division truncates toward zero, so 59 seconds past gives
  // 0 and the key is kept, while 60 seconds past gives -1 and it is expired.
  if (expiry.wYear == 0) return false;
  const long long difference =
      static_cast<long long>(TimeTFromSystemTime(expiry)) - static_cast<long long>(now);
  return difference / 60 < 0;
}

}  // namespace

std::vector<ExpiredKey> CExpiredKeySweep::Run(bool report) {
  const std::time_t now = CurrentClock().Now();
  const std::filesystem::path wasOpen = keys_.ListFolder();
  std::vector<ExpiredKey> expired;

  {
    // The lists change under their lock; while another run holds it, the next sweep does it.
    const CKeyManager::ListLock lock(keys_);
    if (lock.Busy()) return expired;
    for (const std::filesystem::path& folder : keys_.ListFoldersRecursive()) {
      if (keys_.OpenFolder(folder) != 0) continue;
      std::vector<ExpiredKey> here;
      // Walking backwards means RemoveEntry(i) never shifts the entries still to be visited, and
      // inserting at the front of here restores table order.
      for (int i = keys_.MemberCount() - 1; i >= 0; --i) {
        const UserData& entry = keys_.MemberTable()[static_cast<size_t>(i)];
        if (!IsExpired(entry.expiry, now)) continue;
        ExpiredKey key;
        key.name = entry.name;
        key.keyFile = folder / entry.keyFileName;
        key.expiryText = DateText(entry.expiry);
        here.insert(here.begin(), key);
        keys_.RemoveEntry(i, false);
      }
      // Tables are saved only for folders that lost an entry.
      if (here.empty()) continue;
      keys_.SaveTables();
      expired.insert(expired.end(), here.begin(), here.end());
    }
    if (!wasOpen.empty()) keys_.OpenFolder(wasOpen);
  }
  if (expired.empty()) return expired;

  // Wiping happens after the lock is gone. A failed wipe only leaves wiped false, and ReportText
  // lists such files.
  for (ExpiredKey& key : expired) key.wiped = WipeFile(key.keyFile);
  if (report) ui_.ShowMessage(ReportText(expired), MessageKind::Warning);
  return expired;
}

std::string CExpiredKeySweep::ReportText(const std::vector<ExpiredKey>& expired) {
  std::string text = std::string(Tr(TextId::ExpiredKeysTitle)) + "\n" + Tr(TextId::ExpiredKeysText);
  text += std::string("\n") + Tr(TextId::ListColumnName) + "\t" + Tr(TextId::ListColumnKeyFile) +
          "\t" + Tr(TextId::ExpiredColumnExpiry);
  for (const ExpiredKey& key : expired) {
    text += "\n" + key.name + "\t" + key.keyFile.filename().string() + "\t" + key.expiryText;
  }
  for (const ExpiredKey& key : expired) {
    if (!key.wiped) text += "\n" + TrFormat(TextId::WipeFailed, key.keyFile.string().c_str());
  }
  return text;
}

}  // namespace sorvane
