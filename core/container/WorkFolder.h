#pragma once
// CWorkFolder: the work folder ("DestPath2"), decrypted while the user's key medium is present
// and encrypted again when the application closes, after idle time or when the medium goes
// away. The folder is always processed as a whole, folders inside it included.
//
// Encrypting (EncryptWorkFolder; also the key-medium-absent transition):
//   1. collect the folder recursively (EncryptInProgress);
//      an empty folder gives WorkFolderEmpty;
//   2. leave containers (".zqf"), private-key files (".vpri") and the own public-key file
//      where they are: a kept container must not be encrypted again or wiped as a plaintext,
//      and the key pair must never end up locked inside containers that only it can open (a
//      key medium that lies inside the work folder stays usable);
//   3. more than kLargeFolderFileCount files: ask whether to go on (No ends here);
//   4. walk the list from the end, taking out read-only files (the notice unless "StopDlg" is
//      set; its check box sets it and the settings are saved at once) and files another
//      program holds open for writing (the notice unless "AutoEncComplusion" is set; the same
//      for its check box);
//   5. run an unattended encryption job (EncryptionRequest::Unattended) for the user's own
//      public key held in memory: no limit, no history, existing containers overwritten
//      without a question; progress
//      EncryptingFolderCount;
//   6. wipe the plaintext of every file whose container was completed
//      (CliWipeProgress); a file that was not encrypted is
//      never wiped.
//
// Key medium (OnKeyMediumChange, when "EncAndDec" is 1; the front end calls it once at start
// and whenever the presence of the key pair's files changes):
//   - present and not yet decrypted: a missing folder is reported once and nothing else
//     happens; otherwise the folder is marked decrypted, the own key is taken into memory for
//     the later re-encryption, the folder is collected, AskDecryptOnUsbConnected
//     is asked when "InquireUSB" is 1, and the decryption job runs over the containers of the
//     folder, each decrypted beside itself under its stored name (no save dialog). Unless
//     "ZqfKeep" is 1, a container is deleted once its plaintext has been written; containers
//     that were not decrypted stay.
//   - absent and not yet re-encrypted: the folder is encrypted as above.
// Each transition runs at most once until the opposite one has run: decrypting clears the
// re-encrypted mark and encrypting (whatever started it) clears the decrypted mark.
// A transition asked for while another one runs (a timer during a long walk) does nothing.
// A cancel request of the interface stops the walk before the next entry and a job within one
// chunk of the file it is working on; what was cut off keeps its plaintext or its container.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/common/SecureBuffer.h"

namespace sorvane {

class IUserInterface;
class ISenderDirectory;
struct Settings;

// Where the work folder and the user's key files are.
struct WorkFolderSetup {
  std::filesystem::path folder;     // the work folder ("DestPath2", or one the caller names)
  std::filesystem::path publicKey;  // the selected key pair's files (on the key medium)
  std::filesystem::path privateKey;
};

struct WorkFolderReport {
  enum class Outcome {
    Done,             // the transition ran; the lists below tell what was left
    NotNeeded,        // automatic processing is off, or this transition has run already
    Busy,             // another transition is running
    FolderMissing,    // the work folder does not exist
    Empty,            // the work folder holds no files
    Declined,         // the user answered No (more than 1,000 files, or the key medium question)
    KeysUnavailable,  // the own key could not be read: nothing was encrypted
    Stopped,          // the walk or the job was stopped, or a job ended early
  };
  Outcome outcome = Outcome::NotNeeded;
  // Stopped because the user asked to (during the walk, between files or inside a file: a file
  // cut off keeps its plaintext or its container as it was, and nothing half-written stays).
  bool cancelled = false;
  size_t collected = 0;  // files found in the folder
  std::vector<std::filesystem::path> unreadableFolders;

  // Encryption
  std::vector<std::filesystem::path> readOnly;      // taken out: read-only, in list order
  std::vector<std::filesystem::path> inUse;         // taken out: held open by another program
  std::vector<std::filesystem::path> notEncrypted;  // handed to the job but not encrypted
  std::vector<std::filesystem::path> wipeFailed;    // encrypted, but the plaintext is still there
  size_t encrypted = 0;
  size_t wiped = 0;

  // Decryption
  size_t containers = 0;
  size_t decrypted = 0;
  size_t containersRemoved = 0;
  std::vector<std::filesystem::path>
      notDecrypted;  // containers that are still there, not decrypted
  std::vector<std::filesystem::path>
      removeFailed;  // decrypted, but the container could not be removed

  // True when the transition ran and left nothing undone (a declined question, an empty folder
  // and a transition that was not needed count as complete).
  bool Complete() const;
};

class CWorkFolder {
 public:
  // More files than this make the encryption ask first.
  static constexpr size_t kLargeFolderFileCount = 1000;

  // Writes the settings at once (the owner saves its copy, replacing the file atomically);
  // called after a notice's check box changed "StopDlg" or "AutoEncComplusion".
  using SaveSettings = std::function<bool()>;

  // settings: the owner's copy ("EncAndDec", "InquireUSB", "ZqfKeep", "StopDlg",
  // "AutoEncComplusion" are read; the last two are set from the notices' check boxes).
  // senders: handed to the decryption job (sender matching); may be null.
  CWorkFolder(IUserInterface& ui, Settings& settings, WorkFolderSetup setup,
              SaveSettings saveSettings, ISenderDirectory* senders = nullptr);
  ~CWorkFolder();
  CWorkFolder(const CWorkFolder&) = delete;
  CWorkFolder& operator=(const CWorkFolder&) = delete;

  // The encryption of the folder (application close, idle time, the command line).
  WorkFolderReport EncryptWorkFolder();
  // The key medium changed (or the application starts): decrypts or re-encrypts as above.
  WorkFolderReport OnKeyMediumChange();
  // The two transitions without the "EncAndDec" check (a front end that knows the medium's
  // state, the command line).
  WorkFolderReport KeyMediumPresent();
  WorkFolderReport KeyMediumAbsent();

  // Both key files of the selected key pair are there.
  bool KeyPairPresent() const;
  // Reads the own key files into memory; false when they cannot be read (the held copy stays).
  bool LoadKeys();
  bool HoldsKeys() const { return !publicImage_.empty() && !privateImage_.empty(); }

  bool DecryptedNow() const { return decrypted_; }
  bool ReencryptedNow() const { return reencrypted_; }
  bool Processing() const { return processing_; }
  const WorkFolderSetup& Setup() const { return setup_; }

 private:
  WorkFolderReport Encrypt();
  WorkFolderReport Decrypt();
  // Whether the folder exists; reports a missing one once until it is found again.
  bool FolderThere();
  // Collects the folder; false, with the outcome set, when the walk was stopped (Stopped) or
  // found nothing (Empty, after telling the user).
  bool Collect(std::vector<std::filesystem::path>& files, WorkFolderReport& report);
  void TakeOutUnusable(std::vector<std::filesystem::path>& files, WorkFolderReport& report);
  void Save();

  IUserInterface& ui_;
  Settings& settings_;
  WorkFolderSetup setup_;
  SaveSettings saveSettings_;
  ISenderDirectory* senders_;
  std::vector<uint8_t> publicImage_;
  SecureBuffer privateImage_;
  bool decrypted_ = false;
  bool reencrypted_ = false;
  bool processing_ = false;
  bool missingReported_ = false;
};

}  // namespace sorvane
