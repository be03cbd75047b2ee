#pragma once
// CEncryptionJob: turns a list of plaintext files into containers, one container per file,
// each readable by every recipient key of the job. The front ends (main window, mini window,
// recipient list, options dialog, work folder, maker support hand-over, command line) gather
// the request and start the job; they differ only in the job kind, which says where the
// recipients and options came from and which questions are asked.
//
// Order of work:
//   preparation: drop ".lnk" and hidden files (one message), check the recipient keys, work out
//   the format flags, build the addressee table and ask the history question when the user is
//   not an addressee;
//   per file: skip containers, private-key files and files another program holds open for
//   writing, name the output "<input name>.zqf" (in the destination folder or beside the
//   input), ask before overwriting, derive a fresh session key, encipher the body, append the
//   sender block, the slot table and the history block or trailer;
//   afterwards: report the count and, when asked for, wipe the plaintexts.
//
// A container is written beside its final name and moved there only when complete, so a
// failure never leaves a partial container and never destroys an older file of that name;
// the input file is only read. Inputs of 4 GiB or more are refused before anything is written:
// the body length field of a container holds 32 bits.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/container/RecipientKey.h"

namespace sorvane {

class IAddresseeSource;
class IUserInterface;

// Where the recipients and options of a job come from.
enum class EncryptionKind : int {
  Dialog = 0,         // the encryption dialog (mini window, main window direct and shell entries)
  FileList = 1,       // the main window's file list: the self auth key only, the stored folder
  KeyChain = 2,       // a recipient list with files chosen in a file dialog
  Options = 3,        // the options dialog
  MakerSupport = 5,   // hand-over to the maker's support key (built in)
  WorkFolder = 6,     // automatic encryption of the work folder: no questions, no overwrite check
};

struct EncryptionRequest {
  EncryptionKind kind = EncryptionKind::Dialog;
  // Whether the history question and the deletion question are asked.
  bool promptsOn = true;
  std::vector<std::filesystem::path> inputs;
  // In list order; for FileList the self auth key alone.
  std::vector<RecipientKey> recipients;
  // The user's key files. When the images are given (work folder: keys held in memory), they
  // are used instead of reading the paths.
  std::filesystem::path ownPublicKey;
  std::filesystem::path ownPrivateKey;
  std::vector<uint8_t> ownPublicKeyImage;
  SecureBuffer ownPrivateKeyImage;
  std::string ownName;
  std::string ownMail;
  uint32_t limitSeconds = 0;               // 0 = no limit
  bool limitFromFirstDecryption = false;   // the limit counts from the first decryption
  bool recordHistory = false;
  std::filesystem::path destinationFolder; // empty = beside each input
  bool deletePlaintexts = false;           // wipe the inputs after the job
};

struct EncryptedFile {
  enum class Status {
    Encrypted,
    Excluded,  // a ".lnk" or hidden file, dropped in preparation
    Skipped,   // refused with a message, or not overwritten
    Failed,    // could not be written (nothing left behind)
    NotDone,   // the job ended before this file
  };
  std::filesystem::path input;
  std::filesystem::path output;  // the container's path (set once it is known)
  Status status = Status::NotDone;
  bool wiped = false;            // the plaintext was wiped after the job
};

struct EncryptionResult {
  std::vector<EncryptedFile> files;  // every input, in request order
  size_t encryptedCount = 0;
  // The job ended early: no recipient, a refused history question, "中止", a cancel request,
  // or a container that could not be completed because of a recipient key or the provider.
  bool ended = false;
  // The job ended because the user asked to stop it (between files or inside one: the file
  // being enciphered then stays NotDone and its staged container is removed).
  bool cancelled = false;
  uint8_t formatFlags = 0;
  bool historyDropped = false;  // history was asked for but the user is not an addressee
};

// Decryption time limits as the option dialogs offer them.
enum class LimitUnit { Years, Weeks, Days, Hours, Minutes, Seconds };
// count (1 to 99) units in seconds; 0 for a count outside that range.
uint32_t RelativeLimitSeconds(int count, LimitUnit unit);
// Seconds from now until deadline; nullopt when the deadline is not in the future (the dialog
// then says "復号化有効期限は現在時刻以降を指定してください。") or more than 2^32 - 1 seconds away.
std::optional<uint32_t> DeadlineLimitSeconds(std::time_t deadline, std::time_t now);

class CEncryptionJob {
 public:
  // Inputs of this size and above are refused.
  static constexpr uint64_t kMaxInputSize = uint64_t{1} << 32;
  static constexpr const char* kContainerExtension = ".zqf";

  // addressees: where the addressee table gets its names from (the key store); without one the
  // names are read from the recipient key files (CKeyFileAddressees).
  explicit CEncryptionJob(IUserInterface& ui, IAddresseeSource* addressees = nullptr);
  ~CEncryptionJob();
  CEncryptionJob(const CEncryptionJob&) = delete;
  CEncryptionJob& operator=(const CEncryptionJob&) = delete;

  EncryptionResult Run(const EncryptionRequest& request);

  // The container name for an input: destination folder (or the input's folder) and the
  // input's file name with ".zqf" appended.
  static std::filesystem::path OutputPathFor(const std::filesystem::path& input,
                                             const std::filesystem::path& destinationFolder);

 private:
  IUserInterface& ui_;
  IAddresseeSource* addressees_;
};

}  // namespace sorvane
