#include "usecases/DecryptFiles.h"

#include "core/container/KeyStoreSenderDirectory.h"
#include "core/container/OwnKeys.h"
#include "usecases/KeyStoreSession.h"

namespace sorvane::usecases {

// Turns a DecryptOrder into one decryption job with the session's selected key pair and reduces
// the job's per-container results to one verdict.
DecryptOutcome CDecryptFiles::Run(const DecryptOrder& order) {
  DecryptOutcome outcome;
  OwnKeys own;
  if (!session_.ReadOwnKeys(own)) {
    outcome.status = DecryptOutcome::Status::OwnKeysUnreadable;
    return outcome;
  }

  DecryptionRequest request;
  request.containers = order.containers;
  request.publicKeyFile = own.publicKeyPath;
  request.privateKeyFile = own.privateKeyPath;
  request.destinationFolder = order.destinationFolder;
  request.directMode = order.directMode;
  request.keepStoredNames = order.keepStoredNames;

  CKeyStoreSenderDirectory senders(session_.Keys());
  // A null sender directory keeps the job from offering correspondent updates.
  CDecryptionJob job(ui_, order.offerSenderUpdates ? &senders : nullptr);
  job.SetDecryptedNotice(order.onDecrypted);
  const DecryptionResult result = job.Run(request);

  // Starts from whether the job was stopped; the loop below can only clear it.
  outcome.allDone = !result.stopped;
  outcome.containers = result.containers;
  for (const DecryptedContainer& item : result.containers) {
    // A container decrypted but with a history problem still makes the run incomplete.
    if (item.status != DecryptedContainer::Status::Done || item.historyProblem) {
      outcome.allDone = false;
    }
  }
  return outcome;
}

}  // namespace sorvane::usecases
