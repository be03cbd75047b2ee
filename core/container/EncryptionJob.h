#pragma once
// CEncryptionJob: turns a list of plaintext files into containers, one container per file,
// each readable by every recipient key of the job. The front ends (main window, mini window,
// recipient list, options dialog, work folder, maker support hand-over, command line) gather
// the request and start the job. The job does not know which window started it: the request
// says where the recipients come from, which questions are asked and what is reported; the
// limit and history values are filled in by the front end from wherever it keeps them (its
// dialog, a recipient list's options, the stored options, or none for the work folder).
//
// Order of work:
//   preparation: drop ".lnk" and hidden files (one message) and, when the plaintexts are to be
//   wiped, the files of the user's own key store (one message); read the own keys and every
//   recipient key and wrap a trial block for each, so that a key that cannot be used ends the
//   job before any body is enciphered; work out the format flags, build the addressee table and
//   ask the history question when the user is not an addressee;
//   per file: skip containers, private-key files and files another program holds open for
//   writing, name the output "<input name>.zqf" (in the destination folder, below it in the
//   sub-folder the input had in the folder the user named, or beside the input), refuse an
//   output this job has already made, ask before overwriting, derive a fresh session key,
//   encipher the body, append the sender block, the slot table and the history block or trailer;
//   afterwards: report the count and, when asked for, wipe the plaintexts. A plaintext is wiped
//   only when it is still the file that was read (device, inode, size and modification time as
//   the open file showed them) and its container is still in place as it was written.
//
// A container is written beside its final name and moved there only when complete and on the
// disk, so a failure or a crash never leaves a partial container and never destroys an older
// file of that name. Finished containers are put in place a batch at a time (CCommitBatch), and
// a file counts as encrypted only once its batch is in place;
// the input file is only read. Inputs of 4 GiB or more are refused before anything is written:
// the body length field of a container holds 32 bits. A cancel request of the interface ends
// the job between files or, inside a file, after the chunk being enciphered; the container
// staged for that file is then removed.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/SecureBuffer.h"
#include "core/container/RecipientKey.h"
#include "core/files/KeyStoreArea.h"

namespace sorvane {

class IAddresseeSource;
class IUserInterface;

// Where the recipients of a job come from.
enum class RecipientSource {
  // Keys the user chose (the encryption and options dialogs, a recipient list, the command
  // line; the own key held in memory for the work folder): a key file that is gone is dropped
  // with a notice, and the job ends when none is left.
  Chosen,
  // The user's self auth key alone (the main window's file list): without it the job ends with
  // its own message.
  SelfAuthKey,
  // The maker's support key built into the program: the sender block is always written.
  MakerSupportKey,
};

struct EncryptedFile;

struct EncryptionRequest {
  RecipientSource recipientSource = RecipientSource::Chosen;
  // Whether the history question and the deletion question are asked.
  bool promptsOn = true;
  // Whether an existing container of the output's name is asked about (EncryptOverwriteQuestion)
  // and a read-only one refused. Off, it is replaced without a question.
  bool askOverwrite = true;
  // Whether containers, private-key files and files another program holds open are refused with
  // a message. Off for a caller that has left them out already.
  bool screenInputs = true;
  // Whether the progress names the file count (EncryptingFileCount); a recipient list, the maker
  // hand-over and the work folder show their own progress.
  bool showFileCount = true;
  // Whether the end of the job reports the count (EncryptSucceededCount).
  bool reportCount = true;
  std::vector<std::filesystem::path> inputs;
  // Parallel to inputs (or shorter): the folder the user named in which the input was found, or
  // empty for a file named directly. With a destination folder the input's sub-folder below it
  // is kept under the destination, so that equal names in different sub-folders stay apart.
  std::vector<std::filesystem::path> inputFolders;
  // In list order; for SelfAuthKey the self auth key alone.
  std::vector<RecipientKey> recipients;
  // The user's key files. When the images are given (work folder: keys held in memory), they
  // are used instead of reading the paths.
  std::filesystem::path ownPublicKey;
  std::filesystem::path ownPrivateKey;
  std::vector<uint8_t> ownPublicKeyImage;
  SecureBuffer ownPrivateKeyImage;
  std::string ownName;
  std::string ownMail;
  uint32_t limitSeconds = 0;              // 0 = no limit
  bool limitFromFirstDecryption = false;  // the limit counts from the first decryption
  bool recordHistory = false;
  std::filesystem::path destinationFolder;  // empty = beside each input
  bool deletePlaintexts = false;            // wipe the inputs after the job
  // The user's own key store: with deletePlaintexts its files are left out of the job.
  CKeyStoreArea keyStore;
  // Called for each file once its container is complete, in place and on the disk, in the order
  // of the inputs: a front end can list it at once, so that a run ended from outside has named
  // the containers it made. Containers are put in place in batches (many small files do not
  // wait for the disk one by one), so the call may come while later files are being enciphered,
  // but always before any message or question about a later file and before the job ends.
  std::function<void(const EncryptedFile& file)> onEncrypted;
  // Wipe without the question (EncryptConfirmWipe). Otherwise the question is asked when prompts
  // are on, and nothing is wiped when they are off.
  bool wipeWithoutAsking = false;

  // A run nobody watches (the work folder): no question, no report, no screening of the inputs;
  // an existing container is replaced, and plaintexts are wiped without asking when asked to.
  static EncryptionRequest Unattended();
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
  bool wiped = false;  // the plaintext was wiped after the job
  // The wipe was confirmed but this encrypted plaintext was not wiped: the text the user was
  // shown (changed since it was read, container gone, or the wipe failed). Empty otherwise.
  std::string wipeProblem;
  // Why the file was excluded, skipped, failed or not done: the catalogue text the user was
  // shown for it, or for the end of the job (OperationCancelled when the user ended it), or the
  // reason when nothing was shown (EncryptNotOverwritten). Empty for an encrypted file.
  std::string reason;
};

struct EncryptionResult {
  std::vector<EncryptedFile> files;  // every input, in request order
  size_t encryptedCount = 0;
  // The job ended early: no recipient, a refused history question, ButtonAbort, a cancel request,
  // or a container that could not be completed because of a recipient key or the provider.
  bool ended = false;
  // The job ended because the user asked to stop it (between files or inside one: the file
  // being enciphered then stays NotDone and its staged container is removed).
  bool cancelled = false;
  uint8_t formatFlags = 0;
  bool historyDropped = false;  // history was asked for but the user is not an addressee
};

// Why a job cannot go on with this many usable recipients: EncryptNoValidKeyFile for none,
// EncryptTooManyRecipients for more than a container's slot table holds (one slot per
// recipient); nullopt when the count is fine.
std::optional<std::string> RecipientCountProblem(size_t count);

// Decryption time limits as the option dialogs offer them.
enum class LimitUnit { Years, Weeks, Days, Hours, Minutes, Seconds };
// count (1 to 99) units in seconds; 0 for a count outside that range.
uint32_t RelativeLimitSeconds(int count, LimitUnit unit);
// Seconds from now until deadline; nullopt when the deadline is not in the future (the dialog
// then says LimitDeadlineInPast) or more than 2^32 - 1 seconds away.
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
  // input's file name with ".zqf" appended. With a destination folder and the folder the user
  // named (inputFolder), the input's sub-folder below inputFolder is kept under the destination.
  static std::filesystem::path OutputPathFor(const std::filesystem::path& input,
                                             const std::filesystem::path& destinationFolder,
                                             const std::filesystem::path& inputFolder = {});

 private:
  IUserInterface& ui_;
  IAddresseeSource* addressees_;
};

}  // namespace sorvane
