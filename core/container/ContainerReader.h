#pragma once
// CContainerReader: the full reader of a container for the signed-in user. It checks the
// trailer, finds the user's slot with the provider route, unwraps the session key, proves that
// the user is the person the sender meant (or the sender), applies the clock and time-limit
// rules, and writes the slot's decryption counter and limit base time back into the file.
// Decryption, the history view and the transfer of containers all open containers through it.
//
// The container's lock (CFileLock) is held while its layout and slot are read, and while the
// opening is recorded, so that a run rewriting its history at the same time is waited for.
//
// Outcomes: Opened (the slot is in hand), Skipped (a message was shown; the next container may
// be tried), Stopped (identity, clock or format failure: the whole job stops), Expired (the
// time limit has run out: the container has been wiped and the job stops).
//
// The write-back: the history view never writes. A transfer records its opening while the
// container is opened. A decryption only checks at opening that the container can be written
// (a limit whose counter and start cannot be recorded would otherwise start afresh at every
// opening) and leaves the recording to the job (RecordOpening), which calls it once the
// plaintext is in place: an opening that produced no plaintext (the output declined, a folder
// that cannot be written, a full disk, a cancel) neither counts nor starts the limit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/container/ContainerLayout.h"
#include "core/container/SlotRecord.h"

namespace sorvane {

class IUserInterface;
struct OwnKeys;

enum class ReaderPurpose { Decrypt, HistoryView, Transfer };

struct OpenedContainer {
  std::filesystem::path path;
  ContainerLayout layout;
  uint32_t slotIndex = 0;
  SlotRecord plainSlot;          // plain block and deciphered tail; the counter already counted
  bool firstDecryption = false;  // this opening started a limit counted from the first decryption
  bool openingToRecord = false;  // a limit is set and RecordOpening has not written it yet
  int64_t elapsedSeconds = 0;    // since the start of the limit period

  const uint8_t* SessionKey() const { return plainSlot.SessionKey(); }
};

class CContainerReader {
 public:
  enum class Outcome { Opened, Skipped, Stopped, Expired };
  // The largest difference between two local times on Earth (UTC-12 to UTC+14).
  static constexpr int64_t kLargestTimeZoneDifferenceSeconds = 26 * 3600;

  explicit CContainerReader(IUserInterface& ui) : ui_(ui) {}

  // own: the user's key files (paths and images; the slot search uses the images).
  Outcome Open(const std::filesystem::path& container, const OwnKeys& own, ReaderPurpose purpose,
               OpenedContainer& out);

  enum class RecordResult { Recorded, Busy, Failed };
  // Writes the counter (and, when this opening started the limit, its start) of the opened
  // slot into the file, under the container's lock: the slot is read again as it is stored
  // now, so that openings another run recorded meanwhile are kept. Busy when another run held
  // the lock for too long; Failed with the errno value in error.
  static RecordResult RecordOpening(OpenedContainer& opened, int& error);

  // Slots are searched this many at a time, so that a container claiming a huge table never
  // means a huge allocation.
  static constexpr uint32_t kSlotsPerSearch = 256;

 private:
  // Finds and unwraps the user's slot. Skipped after a message when there is none.
  Outcome FindSlot(const std::filesystem::path& container, const OwnKeys& own,
                   ReaderPurpose purpose, OpenedContainer& out);
  Outcome CheckSlot(const OwnKeys& own, ReaderPurpose purpose, OpenedContainer& out);

  IUserInterface& ui_;
};

}  // namespace sorvane
