#pragma once
// CKeystreamAhead: generates the keystream of a mode-3 cipher on a second thread, one chunk ahead
// of the thread that reads, combines and writes the data. The keystream never depends on the
// data, so while the caller waits for the disk the next chunk is already being computed.
//
// Two chunk buffers are allocated once, with the object; the thread lives for one run (Start to
// Finish). The chunks hold keystream, so they are wiped when the object goes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace sorvane {

class CKeystreamAhead {
 public:
  // The mode-3 block loop: XORs blocks * 16 bytes of source into destination and steps after
  // every block; with a null source it stores the keystream itself.
  using BlockLoop = void (*)(uint32_t* state, const uint8_t* source, uint8_t* destination,
                             size_t blocks);
  static constexpr int kStateWords = 8;
  static constexpr size_t kBlockSize = 16;

  explicit CKeystreamAhead(size_t chunkBytes);
  ~CKeystreamAhead();
  CKeystreamAhead(const CKeystreamAhead&) = delete;
  CKeystreamAhead& operator=(const CKeystreamAhead&) = delete;

  // True when a second thread can help: the machine has more than one core.
  static bool Worthwhile();

  // Starts generating chunks from the given state (8 words) with the given block loop. False
  // when no thread can be started (the caller then does the work itself).
  bool Start(const uint32_t* state, BlockLoop loop);
  // Waits for the next chunk and XORs its first length bytes (at most one chunk) into data.
  // The chunk counts as used up to the end of the block that holds byte length - 1; a chunk used
  // in part must be the last one before Finish.
  void Combine(uint8_t* data, size_t length);
  // Stops the thread and writes the state that follows the last block used into state. Without
  // a Combine since Start the state is left as it is.
  void Finish(uint32_t* state);

 private:
  struct Chunk {
    std::unique_ptr<uint8_t[]> keystream;
    uint32_t startState[kStateWords] = {};
    uint32_t endState[kStateWords] = {};
    bool ready = false;
  };

  // The worker: fills the chunks in turn from state, which it advances.
  void Generate(uint32_t* state);
  void StopWorker();
  // Overwrites every keystream byte and state this object holds.
  void Wipe();

  const size_t chunkBytes_;
  Chunk chunks_[2];
  BlockLoop loop_ = nullptr;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_{false};     // set under the mutex; read by the worker between pieces
  uint64_t used_ = 0;                     // chunks combined since Start
  size_t blocksInLast_ = 0;               // blocks used of the last chunk combined
  uint32_t lastStart_[kStateWords] = {};  // state before and after the last chunk combined
  uint32_t lastEnd_[kStateWords] = {};
};

}  // namespace sorvane
