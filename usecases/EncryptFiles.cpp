#include "usecases/EncryptFiles.h"

#include "core/container/KeyStoreAddressees.h"
#include "core/keystore/KeyManager.h"
#include "usecases/KeyStoreSession.h"
#include "usecases/OwnKeyStoreArea.h"

namespace sorvane::usecases {

// Builds one encryption request from an EncryptOrder and the session's key manager, runs the job
// and judges its result file by file. Containers are kept in input order; only when at least one
// exists are the recipients stamped as used and their mail addresses gathered.
EncryptOutcome CEncryptFiles::Run(const EncryptOrder& order) {
  CKeyManager& keys = session_.Keys();
  EncryptionRequest request;
  request.promptsOn = true;
  request.inputs = order.inputs.files;
  request.inputFolders = order.inputs.folders;
  for (const Recipient& r : order.recipients) {
    request.recipients.push_back(RecipientKey::FromFile(r.keyFile));
  }
  request.ownPublicKey = keys.PublicKeyPath();
  request.ownPrivateKey = keys.PrivateKeyPath();
  request.ownName = keys.OwnerName();
  request.ownMail = keys.OwnerMail();
  request.limitSeconds = order.limitSeconds;
  request.limitFromFirstDecryption = order.limitFromFirstDecryption;
  request.recordHistory = order.recordHistory;
  request.destinationFolder = order.destinationFolder;
  request.deletePlaintexts = order.deletePlaintexts;
  if (order.onContainer)
    request.onEncrypted = [&order](const EncryptedFile& file) { order.onContainer(file.output); };
  if (order.deletePlaintexts) request.keyStore = OwnKeyStoreArea(session_.AppFolder());

  // The addressee table names each recipient as the recipient lists do.
  CKeyStoreAddressees addressees(keys);
  CEncryptionJob job(ui_, &addressees);
  const EncryptionResult result = job.Run(request);

  EncryptOutcome outcome;
  outcome.files = result.files;
  outcome.allDone = !result.ended;
  for (size_t i = 0; i < result.files.size(); ++i) {
    const EncryptedFile& file = result.files[i];
    // An index past fromFolder counts as a file named directly.
    const bool fromFolder = i < order.inputs.fromFolder.size() && order.inputs.fromFolder[i];
    if (file.status == EncryptedFile::Status::Encrypted) {
      outcome.containers.push_back(file.output);
      // A plaintext that was to be wiped and was not is a failure of the order.
      if (!file.wipeProblem.empty()) outcome.allDone = false;
    } else if (!(file.status == EncryptedFile::Status::Excluded && fromFolder)) {
      // Only an exclusion met in a folder walk is accepted; any other status, e.g. an excluded
      // file the user named directly, fails the order.
      outcome.allDone = false;
    }
  }
  // With no container, no recipient is stamped as used and addresseeMails stays empty.
  if (outcome.containers.empty()) return outcome;

  CRecipientDirectory directory(keys);
  directory.MarkUsed(order.recipients);
  outcome.addresseeMails = directory.AddresseeMails(order.recipients);
  return outcome;
}

}  // namespace sorvane::usecases
