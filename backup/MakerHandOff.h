#pragma once
// The real operations behind key backup: the encryption job in its mode for the maker's
// support key, the mail hand-off and secure deletion, as KeyBackupOperations.
//
// Containers are written into a fresh folder of the outbox ("<application folder>/outbox/N/
// <half>.zqf"), so that one kept for a mail program that has not sent it yet is never
// overwritten by a later send. A container that nothing needs any more is wiped and its
// folder removed; one that a mail program took stays until ClearBackupOutbox.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backup/KeyBackupOperations.h"
#include "core/common/UserInterface.h"
#include "core/keystore/KeyManager.h"
#include "net/MailSettings.h"

namespace sorvane {

struct MakerHandOffSetup {
  std::filesystem::path appFolder;     // holds the outbox
  std::filesystem::path ownPublicKey;  // the selected key pair: the container's sender
  std::filesystem::path ownPrivateKey;
  std::string ownName;
  std::string ownMail;
  MailSettings mail;  // how mails reach the mail program
};

// The hand-off for the selected key pair of keys: its key files make the sender, and the
// owner's name and e-mail address of its personal data fill the sender block, as in every
// other container. The personal data is read from the key list folder when keys holds none
// yet (a store configured from the settings without opening its folder).
MakerHandOffSetup MakerHandOffFor(CKeyManager& keys, const std::filesystem::path& appFolder,
                                  MailSettings mail);

constexpr const char* kBackupOutboxFolderName = "outbox";
// The in-memory maker key goes by the name of the file the program writes it to.
constexpr const char* kMakerKeyFileName = "quillmark_cl.vpub";

std::filesystem::path BackupOutboxFolder(const std::filesystem::path& appFolder);

// Encrypts file for the maker's support key (built-in key 343 or its replacement) into a new
// folder of the outbox, without questions. The container, or nullopt after the user was told
// why not.
std::optional<std::filesystem::path> EncryptForMaker(IUserInterface& ui,
                                                     const MakerHandOffSetup& setup,
                                                     const std::filesystem::path& file);

// Hands the mail to the mail program through CMapiMail. An attachment that cannot be added
// fails the hand-off (reported): a backup mail without its half is worthless.
MailHandOff HandOverBackupMail(IUserInterface& ui, const MailSettings& settings,
                               const BackupMail& mail);

// Secure deletion of file; when file lay in a send folder of the outbox that is now empty,
// the folder goes too.
bool WipeBackupFile(const std::filesystem::path& appFolder, const std::filesystem::path& file);

KeyBackupOperations MakeKeyBackupOperations(IUserInterface& ui, MakerHandOffSetup setup);

// Wipes every file left in the outbox (after the mail program has sent them) and removes the
// emptied folders. Returns the files wiped; those that could not be wiped go to failed.
std::vector<std::filesystem::path> ClearBackupOutbox(const std::filesystem::path& appFolder,
                                                     std::vector<std::filesystem::path>& failed);

}  // namespace sorvane
