#pragma once
// CDecryptionJob: turns containers back into plaintext files for the signed-in user.
//
// Per container, in this order: refuse a container on a CD-ROM (before any key is touched) and
// a read-only container (a notice the user may silence for the rest of the job); try the
// arithmetic route (slots prepared for the modulus text); open the container with the full
// reader (trailer, slot, identity, clock, format, expiry with wiping, counter write-back);
// choose the output name (the stored plaintext name in the destination folder or beside the
// container, offered in a save dialog unless the user chose to keep the stored names);
// ask before overwriting; decipher exactly the body into the output and read the sender block;
// record HistoryOperationDecrypted in the history in direct mode; offer to update the sender's data
// in the key store.
//
// Safety: the stored name is reduced to a plain file name (no folder parts, no "..", no
// control characters), so a container can never make the job write outside the chosen
// folder. The plaintext is written beside its final name and moved there only when the whole
// body has been deciphered and is on the disk: a failure or a crash leaves no half plaintext and
// never destroys an existing file. Plaintexts are put in place a batch at a time (CCommitBatch);
// the opening is counted, the history recorded and the sender offered once a container's
// plaintext is in place. Memory does not grow with the file: the body streams through the cipher's
// buffer. A cancel request of the interface ends the job between containers or, inside one, after
// the chunk being deciphered; the plaintext staged for it is then removed. A new plaintext is
// readable by the user alone; one that replaces a file keeps that file's permissions.
//
// A container with a limit counts an opening (and starts a limit counted from the first
// decryption) only once its plaintext is in place: declining the output, a failure or a cancel
// leave its counter and start as they were. The counter and the history are rewritten under
// the container's lock, so that runs at the same time lose none of each other's entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

class IUserInterface;
class ISenderDirectory;

struct DecryptionRequest {
  std::vector<std::filesystem::path> containers;
  std::filesystem::path publicKeyFile;  // the user's key files
  std::filesystem::path privateKeyFile;
  std::filesystem::path destinationFolder;  // empty = beside each container
  bool directMode = false;       // the container was opened directly ("DIRECT"): record history
  bool keepStoredNames = false;  // DecryptKeepStoredNames already ticked: no save dialog
  bool overwriteAll = false;     // ButtonOverwriteAll already given
};

struct DecryptedContainer;
// Told about each container once it is done and its plaintext is in place and on the disk, in
// the order of the request, so that a front end can list what was done even when the run is
// ended halfway. Plaintexts are put in place in batches: the notice may come while later
// containers are being deciphered, but always before any message or question about a later one,
// before a long body is started and before the job ends.
using DecryptedNotice = std::function<void(const DecryptedContainer&)>;

struct DecryptedContainer {
  enum class Status {
    Done,
    Skipped,  // refused with a message, cancelled in the save dialog, or not overwritten
    Failed,   // could not be written (nothing left behind), or the plaintext was written but the
              // opening could not be recorded in the container's slot
    Stopped,  // a failure that ends the job (impersonation, clock, format, expiry, ButtonAbort)
    NotDone,  // the job ended before this container was done
  };
  std::filesystem::path container;
  Status status = Status::NotDone;
  std::filesystem::path output;
  bool arithmeticRoute = false;  // opened through a slot prepared for the modulus text
  bool expiredAndWiped = false;  // the limit had run out and the container was destroyed
  bool firstDecryption = false;
  uint32_t slotIndex = 0;
  bool hasSender = false;  // the container carries a sender block
  std::string senderName;
  std::string senderMail;
  bool historyRecorded = false;
  // Direct mode, a container with a history, and its entry could not be recorded (the user was
  // told why): the plaintext is there, but the run did not do all it was asked.
  bool historyProblem = false;
  bool senderUpdated = false;
  // Why the container was skipped, failed, stopped the job or was not done: the catalogue text
  // the user was shown for it, or for the end of the job (OperationCancelled when the user ended
  // it), or the reason when nothing was shown (a silenced read-only notice, DecryptNoOutputChosen,
  // DecryptNotOverwritten). Empty for a decrypted container.
  std::string reason;
};

struct DecryptionResult {
  std::vector<DecryptedContainer> containers;  // in request order
  size_t doneCount = 0;
  bool stopped = false;
  // The job stopped because the user asked it to (between containers or inside one: the
  // container being deciphered then stays NotDone and no part of its plaintext is left).
  bool cancelled = false;
  // The sender of the last container that named one: the main window shows these.
  std::string lastSenderName;
  std::string lastSenderMail;
};

// The name a stored plaintext name is written under: the last path component without control
// characters; nullopt when nothing usable is left ("", ".", "..").
std::optional<std::string> SafePlaintextName(const std::string& storedName);
// The name used when a container gives no usable name: the container's file name without its
// ".zqf" extension, made safe, or "decrypted" when even that is unusable.
std::string DefaultPlaintextName(const std::filesystem::path& container);

class CDecryptionJob {
 public:
  // senders: the key store's view of known correspondents; without one, no sender update is
  // offered.
  explicit CDecryptionJob(IUserInterface& ui, ISenderDirectory* senders = nullptr);
  ~CDecryptionJob();
  CDecryptionJob(const CDecryptionJob&) = delete;
  CDecryptionJob& operator=(const CDecryptionJob&) = delete;

  DecryptionResult Run(const DecryptionRequest& request);
  void SetDecryptedNotice(DecryptedNotice notice) { notice_ = std::move(notice); }

 private:
  IUserInterface& ui_;
  ISenderDirectory* senders_;
  DecryptedNotice notice_;
  bool keepStoredNames_ = false;
};

}  // namespace sorvane
