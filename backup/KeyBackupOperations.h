#pragma once
// What key backup needs from other subsystems, handed in by whoever wires it up (the desktop
// program, the command-line tool, tests): the encryption job for the maker's recovery key,
// the mail hand-off and secure deletion. Each operation reports its own failures to the user.

#include <filesystem>
#include <functional>
#include <optional>

#include "backup/BackupMail.h"

namespace sorvane {

// How far a mail got when it was handed over.
enum class MailHandOff {
  Failed,      // nothing left the program (already reported)
  Stored,      // the attachments are copied into the message (a saved draft): they may go now
  HandedOver,  // a mail program took the message and reads the attachments in its own time,
               // possibly after the hand-over returned: they must stay for now
};

struct KeyBackupOperations {
  // Encrypts file into a container for the maker's key-recovery key (the maker's public key
  // written next to the program at start-up) with the encryption job's mode for it; the
  // container is the file's path with ".zqf" appended. Returns the container, or nullopt after
  // the job has told the user why it failed.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& file)>
      encryptForMaker;
  // Hands the mail to the user's mail program (or saves it as a draft).
  std::function<MailHandOff(const BackupMail& mail)> sendMail;
  // Secure deletion of one file (overwrite passes, then removal). False when it failed; the
  // caller reports it.
  std::function<bool(const std::filesystem::path& file)> wipe;
};

}  // namespace sorvane
