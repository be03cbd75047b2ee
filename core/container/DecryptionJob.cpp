#include "core/container/DecryptionJob.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "core/common/SecureBuffer.h"
#include "core/common/UserInterface.h"
#include "core/container/ArchiveHistoryMan.h"
#include "core/container/ArithmeticSlotScan.h"
#include "core/container/BodyChunks.h"
#include "core/container/CommitBatch.h"
#include "core/container/ContainerFile.h"
#include "core/container/ContainerReader.h"
#include "core/container/JobProgress.h"
#include "core/container/MessageTrail.h"
#include "core/container/OverwriteQuestion.h"
#include "core/container/OwnKeys.h"
#include "core/container/PendingOutput.h"
#include "core/container/SenderDirectory.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SessionKey.h"
#include "core/crypto/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/FileProbe.h"
#include "platform/LittleEndian.h"
#include "texts/Catalogue.h"

namespace sorvane {

namespace {

using Status = DecryptedContainer::Status;

constexpr char kDefaultName[] = "decrypted";

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// What the body step needs, from either route.
struct BodySource {
  SecureBuffer sessionKey;
  uint64_t bodyLength = 0;
  uint64_t fileSize = 0;
  bool hasSenderBlock = false;
  // Read by the full reader: the container may have grown since (another run's history entry),
  // so its layout is read again and must still describe the same body and slots.
  std::optional<ContainerLayout> layout;
};

class DecryptRun {
 public:
  DecryptRun(IUserInterface& ui, ISenderDirectory* senders, const DecryptionRequest& request,
             bool& keepStoredNames, const DecryptedNotice& notice)
      : notice_(notice),
        trail_(ui),
        ui_(trail_),
        senders_(senders),
        request_(request),
        keepStoredNames_(keepStoredNames),
        overwrite_(trail_, TextId::DecryptOverwriteQuestion, request.containers.size() > 1),
        progress_(trail_),
        startedAt_(CurrentClock().Now()) {
    overwrite_.SetOverwriteAll(request.overwriteAll);
  }

  DecryptionResult Execute();

 private:
  // A container whose plaintext was written and waits for its batch returns NotDone with staged
  // set; it is reported once the batch is in place.
  Status ProcessOne(size_t index, bool& staged);
  bool LoadOwnKeys();
  // Step 7: output name and overwrite question. Skipped/Stopped, or Done with target set.
  Status ChooseOutput(DecryptedContainer& item, const std::optional<std::string>& storedName,
                      std::filesystem::path& target);
  // Step 8: deciphers the body into target.
  // Done: finished holds the whole plaintext, not yet in place.
  Status WriteBody(const std::filesystem::path& container, const BodySource& source,
                   const std::filesystem::path& target, DecryptedContainer& item,
                   std::unique_ptr<CPendingOutput>& finished);
  // Hands the plaintext of the container at index to the batch. opened (the full reader's
  // container, none for the arithmetic route) gets its opening and history recorded once the
  // plaintext is in place.
  void Stage(size_t index, std::unique_ptr<CPendingOutput> finished,
             std::shared_ptr<OpenedContainer> opened);
  // Tells the front end about the container at index, whose status is final now.
  void Report(size_t index);
  // Records the opening in the slot once the plaintext is in place; false after a message.
  bool RecordOpening(OpenedContainer& opened, const std::filesystem::path& output);
  void RecordHistory(const OpenedContainer& opened, DecryptedContainer& item);
  void OfferSenderUpdate(const OpenedContainer& opened, DecryptedContainer& item);

  const DecryptedNotice& notice_;
  CMessageTrail trail_;  // every report goes through it: a container's reason is the last one shown
  IUserInterface& ui_;
  ISenderDirectory* senders_;
  const DecryptionRequest& request_;
  bool& keepStoredNames_;
  COverwriteQuestion overwrite_;
  CJobProgress progress_;
  bool readOnlyNoticeSilenced_ = false;
  const std::time_t startedAt_;
  std::set<std::filesystem::path> cleanedFolders_;  // leftovers of killed runs already removed
  OwnKeys own_;
  CStreamCipher cipher_;
  DecryptionResult result_;
  // Plaintexts waiting to be put in place together; flushed when full, before every message or
  // question and at the end. pendingTargets_ are their names, so that a later container of the
  // same name asks about the file that will be there.
  CCommitBatch batch_;
  std::set<std::filesystem::path> pendingTargets_;
  size_t settled_ = 0;  // containers whose end is known and reported
};

DecryptionResult DecryptRun::Execute() {
  for (const std::filesystem::path& c : request_.containers) {
    DecryptedContainer item;
    item.container = c;
    result_.containers.push_back(item);
  }
  const size_t total = result_.containers.size();
  trail_.BeforeUserSees([this] { batch_.Flush(); });
  progress_.SetFileCount(total);
  progress_.At(0, Tr(TextId::DecryptInProgress));
  size_t i = 0;
  for (; i < total; ++i) {
    settled_ = i - batch_.Size();
    trail_.Clear();
    if (ui_.CancelRequested()) {
      result_.stopped = true;
      result_.cancelled = true;
      break;
    }
    progress_.At(settled_, TrFormat(TextId::DecryptingFileCount, static_cast<int>(total),
                                    static_cast<int>(i + 1)));
    DecryptedContainer& item = result_.containers[i];
    bool staged = false;
    item.status = ProcessOne(i, staged);
    cipher_.Clear(false);  // the session key never outlives its container
    if (staged) continue;  // reported once its batch is in place
    if (item.status == Status::Stopped) {
      result_.stopped = true;
      Report(i);
      break;
    }
    if (item.status == Status::NotDone) {  // cancelled while its body was deciphered
      result_.stopped = true;
      result_.cancelled = true;
      break;
    }
    Report(i);
  }
  // The plaintexts finished before the end (or a stop) are whole: they are put in place.
  settled_ = i - batch_.Size();
  batch_.Flush();
  if (result_.stopped) {
    // The containers not come to: the reason of the stop, or the user's own.
    std::string reason = Tr(TextId::OperationCancelled);
    for (const DecryptedContainer& item : result_.containers) {
      if (item.status == Status::Stopped) reason = item.reason;
    }
    for (DecryptedContainer& item : result_.containers) {
      if (item.status == Status::NotDone && item.reason.empty()) item.reason = reason;
    }
  }
  return result_;
}

void DecryptRun::Report(size_t index) {
  DecryptedContainer& item = result_.containers[index];
  if (item.status != Status::Done && item.status != Status::NotDone && item.reason.empty())
    item.reason = trail_.Last();
  if (item.status == Status::Done) {
    if (notice_) notice_(item);
    ++result_.doneCount;
    if (item.hasSender) {
      result_.lastSenderName = item.senderName;
      result_.lastSenderMail = item.senderMail;
    }
  }
  ++settled_;
  progress_.At(settled_,
               TrFormat(TextId::DecryptingFileCount, static_cast<int>(result_.containers.size()),
                        static_cast<int>(index + 1)));
}

void DecryptRun::Stage(size_t index, std::unique_ptr<CPendingOutput> finished,
                       std::shared_ptr<OpenedContainer> opened) {
  const std::filesystem::path target = finished->Target();
  const auto failed = [this, index, target](int error) {
    pendingTargets_.erase(target);
    DecryptedContainer& item = result_.containers[index];
    item.status = Status::Failed;
    item.reason = TrFormat(TextId::DecryptOutputFailed, target.string().c_str(),
                           std::strerror(error != 0 ? error : EIO));
    ui_.Error(item.reason);
    Report(index);
  };
  const auto placed = [this, index, target, opened] {
    pendingTargets_.erase(target);
    DecryptedContainer& item = result_.containers[index];
    item.output = target;
    item.status = Status::Done;
    if (opened) {
      trail_.Clear();
      // Only now that a plaintext exists does the opening count (and start a limit).
      if (!RecordOpening(*opened, target)) {
        item.status = Status::Failed;
      } else {
        // 9. History, 10. sender.
        RecordHistory(*opened, item);
        OfferSenderUpdate(*opened, item);
      }
    }
    Report(index);
  };
  pendingTargets_.insert(target);
  const int error = batch_.Add(std::move(finished), placed, failed);
  if (error != 0) {
    failed(error);
    return;
  }
  if (batch_.Full()) batch_.CommitInBackground();
}

bool DecryptRun::LoadOwnKeys() {
  // Read once per job: the key prepared for the slot search is kept with the images.
  if (!own_.publicKeyFile.empty() && !own_.privateKeyFile.empty()) return true;
  own_ = OwnKeys{};
  own_.publicKeyPath = request_.publicKeyFile;
  own_.privateKeyPath = request_.privateKeyFile;
  return OwnKeys::ReadKeyFile(request_.publicKeyFile, own_.publicKeyFile) &&
         OwnKeys::ReadKeyFile(request_.privateKeyFile, own_.privateKeyFile);
}

Status DecryptRun::ProcessOne(size_t index, bool& staged) {
  DecryptedContainer& item = result_.containers[index];
  const std::filesystem::path& container = item.container;

  // 1. Optical media: the counter and history could never be written there.
  if (IsOnOpticalMedium(container)) {
    ui_.Warn(Tr(TextId::DecryptFromCdRom));
    return Status::Skipped;
  }
  // 2. A read-only container cannot take its counter or history either.
  if (IsReadOnly(container)) {
    item.reason = TrFormat(TextId::DecryptContainerReadOnly, container.filename().string().c_str());
    if (!readOnlyNoticeSilenced_) {
      readOnlyNoticeSilenced_ =
          ui_.ShowMessageWithCheck(item.reason, Tr(TextId::DoNotShowAgain), MessageKind::Warning);
    }
    return Status::Skipped;
  }
  if (!LoadOwnKeys()) {
    ui_.Error(Tr(TextId::DecryptKeyFilesMissing));
    return Status::Skipped;
  }

  // 3. Arithmetic route: a slot prepared for the modulus text.
  const std::string modulusHex = own_.ModulusHexText();
  if (!modulusHex.empty()) {
    const ModulusSlotScan scan = ScanForModulusSlot(container, modulusHex);
    if (scan.found) {
      item.arithmeticRoute = true;
      item.slotIndex = scan.blockIndex;
      if (!scan.bodyLength) {
        ui_.Error(Tr(TextId::ContainerDamaged));
        return Status::Skipped;
      }
      const SecureBuffer exponent = own_.PrivateExponentHexText();
      std::string exponentText(reinterpret_cast<const char*>(exponent.data()), exponent.size());
      uint32_t words[8];
      const bool unwrapped = UnwrapModulusSlot(scan.record, modulusHex, exponentText, words);
      SecureWipe(exponentText.data(), exponentText.size());
      if (!unwrapped) {
        ui_.Warn(TrFormat(TextId::DecryptNoPermission, container.string().c_str()));
        return Status::Skipped;
      }
      BodySource source;
      source.sessionKey.Resize(session_key::kSize);
      for (int w = 0; w < 8; ++w) StoreU32(source.sessionKey.data() + 4 * w, words[w]);
      SecureWipe(words, sizeof words);
      source.bodyLength = *scan.bodyLength;
      std::error_code ec;
      source.fileSize = std::filesystem::file_size(container, ec);
      std::filesystem::path target;
      const Status chosen = ChooseOutput(item, std::nullopt, target);
      if (chosen != Status::Done) return chosen;
      std::unique_ptr<CPendingOutput> finished;
      const Status body = WriteBody(container, source, target, item, finished);
      if (body != Status::Done) return body;
      Stage(index, std::move(finished), nullptr);
      staged = true;
      return Status::NotDone;
    }
    if (scan.openingRestricted) {
      ui_.Warn(TrFormat(TextId::DecryptNoPermission, container.string().c_str()));
      return Status::Skipped;
    }
  }

  // 4-6. The full reader.
  CContainerReader reader(ui_);
  auto openedHeld = std::make_shared<OpenedContainer>();
  OpenedContainer& opened = *openedHeld;
  switch (reader.Open(container, own_, ReaderPurpose::Decrypt, opened)) {
    case CContainerReader::Outcome::Opened:
      break;
    case CContainerReader::Outcome::Skipped:
      return Status::Skipped;
    case CContainerReader::Outcome::Stopped:
      return Status::Stopped;
    case CContainerReader::Outcome::Expired:
      item.expiredAndWiped = true;
      return Status::Stopped;
  }
  item.slotIndex = opened.slotIndex;
  item.firstDecryption = opened.firstDecryption;

  // 7. Output name.
  std::filesystem::path target;
  const Status chosen = ChooseOutput(item, opened.plainSlot.FileName(), target);
  if (chosen != Status::Done) return chosen;

  // 8. Body.
  BodySource source;
  source.sessionKey.Assign(opened.SessionKey(), SlotRecord::kSessionKeySize);
  source.bodyLength = opened.layout.bodyLength;
  source.fileSize = opened.layout.fileSize;
  source.hasSenderBlock = opened.layout.hasSenderIdentity;
  source.layout = opened.layout;
  std::unique_ptr<CPendingOutput> finished;
  const Status body = WriteBody(container, source, target, item, finished);
  if (body != Status::Done) return body;
  // The opening, the history and the sender follow once the plaintext is in place.
  Stage(index, std::move(finished), std::move(openedHeld));
  staged = true;
  return Status::NotDone;
}

Status DecryptRun::ChooseOutput(DecryptedContainer& item,
                                const std::optional<std::string>& storedName,
                                std::filesystem::path& target) {
  const std::filesystem::path& container = item.container;
  std::optional<std::string> name;
  if (storedName) name = SafePlaintextName(*storedName);
  const std::filesystem::path folder =
      request_.destinationFolder.empty() ? container.parent_path() : request_.destinationFolder;
  target = folder / (name ? *name : DefaultPlaintextName(container));

  if (!keepStoredNames_) {
    FileChoice choice;
    choice.mode = FileChoice::Mode::SaveFile;
    choice.suggested = target;
    choice.filter = Tr(TextId::DecryptSaveFilter);
    choice.checkLabel = Tr(TextId::DecryptKeepStoredNames);
    bool keepFromNowOn = false;
    const std::optional<std::filesystem::path> picked =
        ui_.ChooseFileWithCheck(choice, keepFromNowOn);
    // The box takes effect for the files after this one, also when this one was cancelled.
    if (keepFromNowOn) keepStoredNames_ = true;
    if (!picked || picked->empty()) {
      item.reason = Tr(TextId::DecryptNoOutputChosen);
      return Status::Skipped;
    }
    target = *picked;
  }

  std::error_code ec;
  if (SameFile(target, container)) {
    ui_.Warn(TrFormat(TextId::DecryptOutputIsContainer, target.string().c_str()));
    return Status::Skipped;
  }
  // An earlier container of this job gave the same name: its plaintext is put in place first,
  // so that the question below is about it.
  if (pendingTargets_.count(target) != 0) batch_.Flush();
  if (std::filesystem::exists(target, ec)) {
    if (!std::filesystem::is_regular_file(target, ec)) {
      ui_.Error(
          TrFormat(TextId::DecryptOutputFailed, target.string().c_str(), std::strerror(EISDIR)));
      return Status::Skipped;
    }
    if (IsReadOnly(target)) {
      ui_.Warn(TrFormat(TextId::OutputReadOnly, target.string().c_str()));
      return Status::Skipped;
    }
    switch (overwrite_.Ask(target.filename().string())) {
      case COverwriteQuestion::Answer::Overwrite:
        break;
      case COverwriteQuestion::Answer::Skip:
        item.reason = Tr(TextId::DecryptNotOverwritten);
        return Status::Skipped;
      case COverwriteQuestion::Answer::Stop:
        item.reason = Tr(TextId::OperationCancelled);
        return Status::Stopped;
    }
  }
  return Status::Done;
}

Status DecryptRun::WriteBody(const std::filesystem::path& container, const BodySource& source,
                             const std::filesystem::path& target, DecryptedContainer& item,
                             std::unique_ptr<CPendingOutput>& finished) {
  const auto inputFailed = [&](int error) {
    ui_.Error(TrFormat(TextId::DecryptInputFailed, container.string().c_str(),
                       std::strerror(error != 0 ? error : EIO)));
  };
  const auto outputFailed = [&](int error) {
    ui_.Error(TrFormat(TextId::DecryptOutputFailed, target.string().c_str(),
                       std::strerror(error != 0 ? error : EIO)));
  };
  CContainerFile in;
  if (!in.Open(container, CContainerFile::Mode::Read)) {
    inputFailed(errno);
    return Status::Skipped;
  }
  // The layout was worked out for this container; one that changed since is not trusted. Only
  // its history may have grown (another run recording its decryption).
  const uint64_t senderBytes = source.hasSenderBlock ? SenderIdentity::kSize : 0;
  bool unchanged = in.Size() == source.fileSize;
  if (!unchanged && source.layout) {
    ContainerLayout now;
    unchanged = ReadContainerLayout(in, now) == ContainerCheck::Ok &&
                now.bodyLength == source.layout->bodyLength &&
                now.slotCount == source.layout->slotCount &&
                now.formatFlags == source.layout->formatFlags &&
                now.areaOffset == source.layout->areaOffset;
  }
  if (!unchanged || source.bodyLength + senderBytes > source.fileSize) {
    if (in.ReadError() != 0)
      inputFailed(in.ReadError());
    else
      ui_.Error(Tr(TextId::ContainerDamaged));
    return Status::Skipped;
  }
  // The plaintexts finished before a long body are put in place and reported before it starts.
  if (!batch_.Fits(source.bodyLength)) batch_.Flush();
  // Staged files that a killed run left in this folder go first (our own names only).
  const std::filesystem::path folder = target.parent_path();
  if (cleanedFolders_.insert(folder).second) CPendingOutput::RemoveLeftovers(folder, startedAt_);
  // A new plaintext is for the user alone; one that replaces a file keeps that file's mode.
  auto staged = std::make_unique<CPendingOutput>();
  CPendingOutput& out = *staged;
  if (!out.Create(target, FileAccess::KeepExisting)) {
    outputFailed(out.Error());
    return Status::Skipped;
  }
  SetSessionKey(cipher_, source.sessionKey.data());
  if (std::fseek(in.Stream(), 0, SEEK_SET) != 0) {
    inputFailed(errno);
    return Status::Failed;
  }
  uint64_t done = 0;
  bool cancelled = false;
  int error = 0;
  {
    const CBodyChunks chunks(cipher_, progress_, source.bodyLength, out);
    errno = 0;
    done = cipher_.CryptStreamLength(in.Stream(), source.bodyLength, out.Stream());
    error = errno;
    cancelled = chunks.Cancelled();
  }
  if (cancelled) {
    out.Discard();  // no part of the plaintext stays; an older file of that name is untouched
    return Status::NotDone;
  }
  if (std::ferror(out.Stream()) != 0) {
    outputFailed(error);
    return Status::Failed;
  }
  if (std::ferror(in.Stream()) != 0) {
    inputFailed(error);
    return Status::Failed;
  }
  if (done != source.bodyLength) {
    ui_.Error(Tr(TextId::ContainerDamaged));
    return Status::Failed;
  }
  if (source.hasSenderBlock) {
    // The same cipher instance goes on directly after the body.
    uint8_t block[SenderIdentity::kSize];
    errno = 0;
    if (std::fread(block, 1, sizeof block, in.Stream()) != sizeof block) {
      if (std::ferror(in.Stream()) != 0)
        inputFailed(errno);
      else
        ui_.Error(Tr(TextId::ContainerDamaged));
      return Status::Failed;
    }
    SenderIdentity::Cipher(cipher_, block);
    const SenderIdentity sender = SenderIdentity::Decode(block);
    SecureWipe(block, sizeof block);
    item.hasSender = true;
    item.senderName = sender.name;
    item.senderMail = sender.mail;
  }
  finished = std::move(staged);
  return Status::Done;
}

bool DecryptRun::RecordOpening(OpenedContainer& opened, const std::filesystem::path& output) {
  int error = 0;
  switch (CContainerReader::RecordOpening(opened, error)) {
    case CContainerReader::RecordResult::Recorded:
      return true;
    case CContainerReader::RecordResult::Busy:
      ui_.Error(TrFormat(TextId::DecryptContainerBusy, opened.path.string().c_str()));
      return false;
    case CContainerReader::RecordResult::Failed:
      break;
  }
  ui_.Error(TrFormat(TextId::DecryptOpeningNotRecorded, output.string().c_str(),
                     opened.path.string().c_str(), std::strerror(error)));
  return false;
}

void DecryptRun::RecordHistory(const OpenedContainer& opened, DecryptedContainer& item) {
  if (!opened.layout.HasHistory() || !request_.directMode) return;
  // Load, add and save under the container's lock, from the trailer as it is now: another run
  // may have added its entry since this one opened the container.
  CFileLock lock;
  switch (lock.LockFile(opened.path)) {
    case CFileLock::Result::Locked:
      break;
    case CFileLock::Result::Busy:
      item.historyProblem = true;
      ui_.Warn(TrFormat(TextId::DecryptContainerBusy, opened.path.string().c_str()));
      return;
    case CFileLock::Result::Failed:
      item.historyProblem = true;
      ui_.Warn(TrFormat(TextId::DecryptHistoryNotRecorded, opened.path.string().c_str(),
                        std::strerror(lock.Error())));
      return;
  }
  auto notRecorded = [&](int error) {
    item.historyProblem = true;
    ui_.Warn(TrFormat(TextId::DecryptHistoryNotRecorded, opened.path.string().c_str(),
                      std::strerror(error != 0 ? error : EIO)));
  };
  errno = 0;
  ContainerLayout now;
  if (ReadContainerLayout(opened.path, now) != ContainerCheck::Ok) return notRecorded(errno);
  CArchiveHistoryMan history;
  history.SetKey(opened.SessionKey(), now.trailer);
  errno = 0;
  if (history.Load(opened.path) != CArchiveHistoryMan::kLoadOk) return notRecorded(errno);
  history.AddEntry(static_cast<int32_t>(opened.slotIndex), history_operation::kDecrypted);
  errno = 0;
  item.historyRecorded = history.Save() == CArchiveHistoryMan::kSaveOk;
  if (!item.historyRecorded) notRecorded(errno);
}

void DecryptRun::OfferSenderUpdate(const OpenedContainer& opened, DecryptedContainer& item) {
  if (senders_ == nullptr) return;
  ContainerSender sender;
  sender.container = opened.path;
  sender.keyTag = opened.plainSlot.SenderKeyTag();
  sender.digest = opened.plainSlot.SenderDigest();
  sender.hasSenderBlock = item.hasSender;
  sender.name = item.senderName;
  sender.mail = item.senderMail;
  if (item.hasSender) {
    CContainerFile file;
    if (file.Open(opened.path, CContainerFile::Mode::Read)) {
      ContainerLayout layout;
      if (ReadContainerLayout(file, layout) == ContainerCheck::Ok) {
        if (std::optional<std::vector<uint8_t>> key = ReadSenderKeyFile(file, layout))
          sender.publicKeyFile = *key;
      }
    }
  }
  if (senders_->MatchSender(sender) != ISenderDirectory::Match::Differs) return;
  if (!ui_.AskYesNo(
          TrFormat(TextId::DecryptUpdateSender, sender.name.c_str(), sender.mail.c_str())))
    return;
  switch (senders_->UpdateSender(sender)) {
    case ISenderDirectory::kUpdated:
      item.senderUpdated = true;
      break;
    case ISenderDirectory::kPrivateKeyError:
      ui_.Error(Tr(TextId::ReverseAuthPrivateKeyError));
      break;
    case ISenderDirectory::kListedKeyError:
      ui_.Error(Tr(TextId::ReverseAuthListedKeyError));
      break;
    case ISenderDirectory::kOwnKeyError:
      ui_.Error(Tr(TextId::ReverseAuthOwnKeyError));
      break;
    default:
      break;
  }
}

}  // namespace

std::optional<std::string> SafePlaintextName(const std::string& storedName) {
  std::string name = storedName;
  const size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  std::string clean;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    clean.push_back(c);
  }
  if (clean.empty() || clean == "." || clean == "..") return std::nullopt;
  return clean;
}

std::string DefaultPlaintextName(const std::filesystem::path& container) {
  std::string name = container.filename().string();
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".zqf") name.erase(name.size() - 4);
  }
  const std::optional<std::string> safe = SafePlaintextName(name);
  return safe ? *safe : std::string(kDefaultName);
}

CDecryptionJob::CDecryptionJob(IUserInterface& ui, ISenderDirectory* senders)
    : ui_(ui), senders_(senders) {}

CDecryptionJob::~CDecryptionJob() = default;

DecryptionResult CDecryptionJob::Run(const DecryptionRequest& request) {
  keepStoredNames_ = request.keepStoredNames;
  DecryptRun run(ui_, senders_, request, keepStoredNames_, notice_);
  return run.Execute();
}

}  // namespace sorvane
