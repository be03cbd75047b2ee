/*
 * Hooks a chunk observer into the cipher for the object's lifetime and removes it again in the
 * destructor.
 */
#include "core/container/BodyChunks.h"

#include "core/container/JobProgress.h"
#include "core/container/PendingOutput.h"
#include "core/crypto/StreamCipher.h"

namespace sorvane {

CBodyChunks::CBodyChunks(CStreamCipher& cipher, CJobProgress& progress, uint64_t size,
                         CPendingOutput& output)
    : cipher_(cipher) {
  // Returning false stops the cipher. progress and output are captured by reference, so both must
  // outlive this object.
  cipher_.SetChunkObserver([this, &progress, &output, size](uint64_t done) {
    progress.Within(done, size);
    output.StartWriteback();
    cancelled_ = progress.CancelRequested();
    return !cancelled_;
  });
}

CBodyChunks::~CBodyChunks() { cipher_.SetChunkObserver(nullptr); }

}  // namespace sorvane
