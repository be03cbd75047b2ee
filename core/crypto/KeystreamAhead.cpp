/*
 * Runs the keystream generator on a worker thread that fills two chunk buffers in turn while
 * Combine XORs the ready one into the caller's data. A ready flag per chunk, guarded by mutex_ and
 * signalled through changed_, hands each buffer back and forth, and each chunk records the state
 * before and after it. Start must come before Combine; Finish or the destructor stops the worker
 * and rebuilds the state after the last block used.
 */
#include "core/crypto/KeystreamAhead.h"

#include <cstring>
#include <system_error>

#include "core/common/SecureBuffer.h"

namespace sorvane {

namespace {

// The worker generates a chunk in pieces of this many blocks and looks for a stop request in
// between, so that finishing never waits for a whole chunk nobody needs.
constexpr size_t kPieceBlocks = 4000;

// XORs eight bytes at a time through 64-bit words, then the remaining 0 to 7 bytes one by one; for
// length 20 that is two words and four single bytes.
void XorBytes(uint8_t* data, const uint8_t* keystream, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t d, k;
    std::memcpy(&d, data + i, 8);
    std::memcpy(&k, keystream + i, 8);
    d ^= k;
    std::memcpy(data + i, &d, 8);
  }
  for (; i < length; ++i) data[i] ^= keystream[i];
}

}  // namespace

CKeystreamAhead::CKeystreamAhead(size_t chunkBytes) : chunkBytes_(chunkBytes) {
  for (Chunk& chunk : chunks_) chunk.keystream.reset(new uint8_t[chunkBytes_]);
}

CKeystreamAhead::~CKeystreamAhead() {
  StopWorker();
  Wipe();
}

bool CKeystreamAhead::Worthwhile() { return std::thread::hardware_concurrency() > 1; }

bool CKeystreamAhead::Start(const uint32_t* state, BlockLoop loop) {
  StopWorker();
  loop_ = loop;
  stopping_ = false;
  used_ = 0;
  blocksInLast_ = 0;
  for (Chunk& chunk : chunks_) chunk.ready = false;
  uint32_t first[kStateWords];
  std::memcpy(first, state, sizeof first);
  bool started = true;
  try {
    // The lambda captures first by value, so the worker advances its own copy of the state, and
    // that copy is wiped when Generate returns.
    worker_ = std::thread([this, first]() mutable {
      Generate(first);
      SecureWipe(first, sizeof first);
    });
  } catch (const std::system_error&) {
    started = false;
  }
  SecureWipe(first, sizeof first);
  return started;
}

void CKeystreamAhead::Generate(uint32_t* state) {
  const size_t chunkBlocks = chunkBytes_ / kBlockSize;
  for (uint64_t n = 0;; ++n) {
    Chunk& chunk = chunks_[n % 2];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waits until Combine has released this buffer, so a chunk not yet combined is never
      // overwritten.
      changed_.wait(lock, [&] { return stopping_.load() || !chunk.ready; });
      if (stopping_) return;
    }
    std::memcpy(chunk.startState, state, sizeof chunk.startState);
    for (size_t done = 0; done < chunkBlocks; done += kPieceBlocks) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      // Example: 10000 blocks per chunk are made in pieces of 4000, 4000 and 2000.
      const size_t blocks = chunkBlocks - done < kPieceBlocks ? chunkBlocks - done : kPieceBlocks;
      loop_(state, nullptr, chunk.keystream.get() + done * kBlockSize, blocks);
    }
    std::memcpy(chunk.endState, state, sizeof chunk.endState);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk.ready = true;
    }
    changed_.notify_all();
  }
}

void CKeystreamAhead::Combine(uint8_t* data, size_t length) {
  Chunk& chunk = chunks_[used_ % 2];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Chunks are taken in the same alternating order (used_ % 2) in which the worker fills them.
    changed_.wait(lock, [&] { return chunk.ready; });
  }
  if (length > chunkBytes_) length = chunkBytes_;
  XorBytes(data, chunk.keystream.get(), length);
  // Rounds up to whole blocks: a length of 40 bytes counts 3 blocks as used.
  blocksInLast_ = (length + kBlockSize - 1) / kBlockSize;
  std::memcpy(lastStart_, chunk.startState, sizeof lastStart_);
  std::memcpy(lastEnd_, chunk.endState, sizeof lastEnd_);
  ++used_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chunk.ready = false;
  }
  changed_.notify_all();
}

void CKeystreamAhead::Finish(uint32_t* state) {
  StopWorker();
  if (used_ != 0) {
    if (blocksInLast_ == chunkBytes_ / kBlockSize) {
      std::memcpy(state, lastEnd_, sizeof lastEnd_);
    } else {
      // The last chunk was used in part: step from its start over the blocks that were used.
      std::memcpy(state, lastStart_, sizeof lastStart_);
      // Chunk 0's buffer serves only as scratch for the regenerated keystream, which Wipe then
      // clears.
      loop_(state, nullptr, chunks_[0].keystream.get(), blocksInLast_);
    }
  }
  used_ = 0;
  Wipe();
}

void CKeystreamAhead::Wipe() {
  SecureWipe(lastStart_, sizeof lastStart_);
  SecureWipe(lastEnd_, sizeof lastEnd_);
  for (Chunk& chunk : chunks_) {
    SecureWipe(chunk.keystream.get(), chunkBytes_);
    SecureWipe(chunk.startState, sizeof chunk.startState);
    SecureWipe(chunk.endState, sizeof chunk.endState);
  }
}

void CKeystreamAhead::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

}  // namespace sorvane
