#include "core/container/EncryptionJob.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <system_error>

#include "core/common/UserInterface.h"
#include "core/container/ArchiveHistoryMan.h"
#include "core/container/BodyChunks.h"
#include "core/container/CommitBatch.h"
#include "core/container/ContainerTrailer.h"
#include "core/container/ContainerWriter.h"
#include "core/container/CreatorToken.h"
#include "core/container/JobProgress.h"
#include "core/container/KeyFileAddressees.h"
#include "core/container/MessageTrail.h"
#include "core/container/OverwriteQuestion.h"
#include "core/container/OwnKeys.h"
#include "core/container/PendingOutput.h"
#include "core/container/SenderIdentityBlock.h"
#include "core/container/SessionKey.h"
#include "core/container/SlotRecord.h"
#include "core/crypto/SlotTable.h"
#include "core/crypto/StreamCipher.h"
#include "core/files/WipeReport.h"
#include "core/keystore/CryptoReport.h"
#include "core/keystore/KeyTag.h"
#include "platform/Clock.h"
#include "platform/FileProbe.h"
#include "platform/PathQueries.h"
#include "texts/Catalogue.h"

namespace sorvane {

namespace {

using Status = EncryptedFile::Status;

bool EndsWithExactly(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsLinkFile(const std::filesystem::path& file) {
  return EndsWithExactly(file.filename().string(), ".lnk");
}
bool IsContainerFile(const std::filesystem::path& file) {
  return EndsWithExactly(Upper(file.filename().string()), ".ZQF");
}
bool IsPrivateKeyFile(const std::filesystem::path& file) {
  return Upper(file.extension().string()) == ".VPRI";
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

// The system's text for an errno value; the general text when the system gave none.
std::string CauseText(int error) {
  return error != 0 ? std::string(std::strerror(error))
                    : std::string(Tr(TextId::FileExceptionOccurred));
}

// Why a key file could not be read: missing says that it is not there; a file that is there
// but cannot be read is named with the system's cause instead.
std::string UnreadableKeyText(const std::filesystem::path& file, int error,
                              const std::string& missing) {
  if (error == 0 || error == ENOENT || error == ENOTDIR) return missing;
  return TrFormat(TextId::FileReadFailedCause, PathText(file).c_str(), CauseText(error).c_str());
}

// What tells a file apart from one put in its place or changed since: as fstat or stat give it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;

  static FileIdentity Of(const struct stat& st) {
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  // The regular file at path now (a symbolic link followed when asked); nullopt when there is
  // none.
  static std::optional<FileIdentity> AtPath(const std::filesystem::path& path, bool followLink) {
    struct stat st {};
    const int found = followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Of(st);
  }
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
  }
};

// A container this job completed: the plaintext as it was read and the container as it was
// left in place.
struct WrittenFile {
  FileIdentity source;
  FileIdentity container;
};

// How one file ended.
enum class FileEnd {
  Encrypted,  // the container is complete and staged, to be put in place with its batch
  Skipped,    // refused with a message; the job goes on
  Failed,     // not written; the job goes on
  Fatal,      // the container could not be completed: the job ends
  Cancelled,  // the user asked to stop while the body was enciphered: the job ends
};

// One run of the job over one request.
class JobRun {
 public:
  JobRun(IUserInterface& ui, IAddresseeSource* addressees, const EncryptionRequest& request)
      : trail_(ui),
        ui_(trail_),
        externalAddressees_(addressees),
        request_(request),
        progress_(trail_),
        startedAt_(CurrentClock().Now()) {}

  EncryptionResult Execute();

 private:
  bool Prepare(std::vector<size_t>& todo);
  bool CollectRecipients();
  bool BuildAddresseeTable();
  // Leaves the files of the own key store out of a job that wipes its plaintexts.
  void LeaveOutKeyStore(std::vector<size_t>& todo);
  // Encrypted: finished holds the complete container, not yet in place.
  FileEnd EncryptFile(const std::filesystem::path& input, const std::filesystem::path& output,
                      WrittenFile& written, std::unique_ptr<CPendingOutput>& finished);
  // Hands the finished container of the file at index (position in the work list) to the batch;
  // the file is reported once the batch has put it in place, or failed with its cause.
  void Stage(size_t index, size_t position, std::unique_ptr<CPendingOutput> finished);
  void Placed(size_t index, size_t position);
  void CommitFailed(size_t index, size_t position, int error);
  // Moves the progress to the files settled so far, once the file at position was.
  void ShowSettled(size_t position);
  FileEnd WriteContainer(const std::filesystem::path& input, CPendingOutput& pending,
                         uint64_t bodyLength, const SecureBuffer& sessionKey);
  // Reads the user's key files (or takes the images given) at the first call; every container
  // and the addressee table of the job use these images.
  void ReadOwnKeys();
  // The own keys are usable; otherwise tells the user why (each time it is asked).
  bool OwnKeysUsable();
  bool LoadRecipientMaterial();
  // Wraps a trial slot for every recipient key: a key the provider cannot use is found before
  // any body is enciphered.
  bool TryRecipientKeys();
  // Wipes one encrypted plaintext if it is still what was read and its container still stands.
  void WipeEncrypted(EncryptedFile& file, const WrittenFile& written);
  // Tells the user that output could not be written, with the system's cause.
  void ReportWriteFailure(const std::filesystem::path& output, int error);
  // Shows a refusal and skips the file with it.
  void Refuse(EncryptedFile& file, const std::string& text);
  // The files the job did not come to get the reason it ended.
  void EndJob(const std::string& reason);
  void AfterJob();

  CMessageTrail trail_;  // every report goes through it: a file's reason is the last one shown
  IUserInterface& ui_;
  IAddresseeSource* externalAddressees_;
  const EncryptionRequest& request_;
  EncryptionResult result_;
  CJobProgress progress_;

  std::vector<RecipientKey> recipients_;
  std::vector<RecipientMaterial> material_;  // read at the first container, kept for the job
  bool materialLoaded_ = false;
  std::vector<AddresseeEntry> addresseeTable_;
  uint8_t flags_ = 0;
  OwnKeys own_;
  bool ownRead_ = false;
  std::string ownProblem_;  // why the own keys cannot be used; empty when they can
  uint32_t creatorToken_ = 0;
  CStreamCipher cipher_;
  std::set<std::filesystem::path> produced_;  // containers made by this job
  const std::time_t startedAt_;
  std::set<std::filesystem::path> cleanedFolders_;  // leftovers of killed runs already removed
  std::vector<WrittenFile> written_;                // parallel to result_.files
  // Finished containers waiting to be put in place together. Flushed when full, before every
  // message or question (so that files are reported in their order) and at the end of the run.
  CCommitBatch batch_;
  size_t settled_ = 0;  // files of the work list whose end is known and reported
  size_t total_ = 0;    // files in the work list
};

EncryptionResult JobRun::Execute() {
  for (const std::filesystem::path& input : request_.inputs) {
    EncryptedFile file;
    file.input = input;
    result_.files.push_back(file);
  }
  written_.resize(result_.files.size());

  std::vector<size_t> todo;
  if (!Prepare(todo)) {
    // A refused history question shows nothing more: the user ended the job.
    EndJob(trail_.Last().empty() ? std::string(Tr(TextId::OperationCancelled)) : trail_.Last());
    return result_;
  }
  creatorToken_ = CreatorToken();
  trail_.BeforeUserSees([this] { batch_.Flush(); });

  const bool showRange = request_.showFileCount;
  const size_t total = todo.size();
  total_ = total;
  progress_.SetFileCount(total);
  if (showRange) progress_.At(0, TrFormat(TextId::EncryptingFileCount, static_cast<int>(total), 0));
  COverwriteQuestion overwrite(ui_, TextId::EncryptOverwriteQuestion, total > 1);

  size_t n = 0;
  for (; n < total; ++n) {
    // The files before this one are reported, or wait in the batch.
    settled_ = n - batch_.Size();
    EncryptedFile& file = result_.files[todo[n]];
    trail_.Clear();
    if (ui_.CancelRequested()) {
      result_.cancelled = true;
      break;
    }
    const std::filesystem::path& input = file.input;
    const size_t index = todo[n];
    if (request_.screenInputs) {
      if (IsContainerFile(input)) {
        Refuse(file, TrFormat(TextId::EncryptAlreadyEncrypted, PathText(input).c_str()));
        continue;
      }
      if (IsPrivateKeyFile(input)) {
        Refuse(file, TrFormat(TextId::EncryptPrivateKeyFile, PathText(input).c_str()));
        continue;
      }
      if (IsHeldOpenByOtherProgram(input)) {
        Refuse(file, TrFormat(TextId::EncryptFileInUse, PathText(input).c_str()));
        continue;
      }
    }
    const std::filesystem::path inputFolder = index < request_.inputFolders.size()
                                                  ? request_.inputFolders[index]
                                                  : std::filesystem::path();
    file.output = CEncryptionJob::OutputPathFor(input, request_.destinationFolder, inputFolder);
    if (produced_.count(file.output.lexically_normal()) != 0) {
      // Another input of this job gave the same name: its container is never replaced.
      Refuse(file, TrFormat(TextId::EncryptOutputMadeInThisRun, PathText(file.output).c_str(),
                            PathText(input).c_str()));
      continue;
    }
    if (request_.askOverwrite && PathExists(file.output)) {
      if (IsReadOnly(file.output)) {
        Refuse(file, TrFormat(TextId::OutputReadOnly, PathText(file.output).c_str()));
        continue;
      }
      const COverwriteQuestion::Answer answer = overwrite.Ask(file.output.filename().string());
      if (answer == COverwriteQuestion::Answer::Skip) {
        file.status = Status::Skipped;
        file.reason = Tr(TextId::EncryptNotOverwritten);
        continue;
      }
      if (answer == COverwriteQuestion::Answer::Stop) {
        result_.ended = true;
        break;
      }
    }

    progress_.At(settled_, TrFormat(TextId::EncryptingFile, input.filename().string().c_str()));
    if (showRange)
      progress_.At(settled_, TrFormat(TextId::EncryptingFileCount, static_cast<int>(total),
                                      static_cast<int>(n + 1)));

    std::unique_ptr<CPendingOutput> finished;
    const FileEnd end = EncryptFile(input, file.output, written_[index], finished);
    cipher_.Clear(false);  // the session key never outlives its container
    switch (end) {
      case FileEnd::Encrypted:
        produced_.insert(file.output.lexically_normal());
        Stage(index, n, std::move(finished));
        continue;  // reported once its batch is in place
      case FileEnd::Skipped:
        file.status = Status::Skipped;
        file.reason = trail_.Last();
        break;
      case FileEnd::Failed:
        file.status = Status::Failed;
        file.reason = trail_.Last();
        break;
      case FileEnd::Fatal:
        file.status = Status::Failed;
        file.reason = trail_.Last();
        // The input list is given up: nothing more is encrypted and nothing is wiped. What was
        // finished before is put in place.
        batch_.Flush();
        EndJob(file.reason);
        return result_;
      case FileEnd::Cancelled:
        result_.cancelled = true;
        break;
    }
    if (result_.cancelled) break;
    ++settled_;
    if (showRange)
      progress_.At(settled_, TrFormat(TextId::EncryptingFileCount, static_cast<int>(total),
                                      static_cast<int>(n + 1)));
  }
  // The containers finished before the end (or a cancel) are whole: they are put in place.
  settled_ = n - batch_.Size();
  batch_.Flush();

  if (result_.cancelled || result_.ended) EndJob(Tr(TextId::OperationCancelled));
  AfterJob();
  return result_;
}

void JobRun::Stage(size_t index, size_t position, std::unique_ptr<CPendingOutput> finished) {
  const int error = batch_.Add(
      std::move(finished), [this, index, position] { Placed(index, position); },
      [this, index, position](int cause) { CommitFailed(index, position, cause); });
  if (error != 0) {
    // Reported at once, after what the batch held (the message flushes it).
    CommitFailed(index, position, error);
    return;
  }
  if (batch_.Full()) batch_.CommitInBackground();
}

void JobRun::Placed(size_t index, size_t position) {
  EncryptedFile& file = result_.files[index];
  file.status = Status::Encrypted;
  ++result_.encryptedCount;
  if (const std::optional<FileIdentity> container = FileIdentity::AtPath(file.output, false))
    written_[index].container = *container;
  ++settled_;
  if (request_.onEncrypted) request_.onEncrypted(file);
  ShowSettled(position);
}

void JobRun::CommitFailed(size_t index, size_t position, int error) {
  EncryptedFile& file = result_.files[index];
  produced_.erase(file.output.lexically_normal());
  file.status = Status::Failed;
  file.reason = TrFormat(TextId::FileWriteFailedCause, PathText(file.output).c_str(),
                         CauseText(error).c_str());
  ui_.Error(file.reason);
  ++settled_;
  ShowSettled(position);
}

void JobRun::ShowSettled(size_t position) {
  if (request_.showFileCount)
    progress_.At(settled_, TrFormat(TextId::EncryptingFileCount, static_cast<int>(total_),
                                    static_cast<int>(position + 1)));
  else
    progress_.Advance(settled_);
}

void JobRun::ReportWriteFailure(const std::filesystem::path& output, int error) {
  ui_.Error(
      TrFormat(TextId::FileWriteFailedCause, PathText(output).c_str(), CauseText(error).c_str()));
}

void JobRun::Refuse(EncryptedFile& file, const std::string& text) {
  ui_.Warn(text);
  file.status = Status::Skipped;
  file.reason = text;
}

void JobRun::EndJob(const std::string& reason) {
  result_.ended = true;
  for (EncryptedFile& file : result_.files) {
    if (file.status == Status::NotDone && file.reason.empty()) file.reason = reason;
  }
}

bool JobRun::Prepare(std::vector<size_t>& todo) {
  // 1. Links and hidden files leave the list; one message says which kinds were dropped.
  bool links = false, hidden = false;
  for (size_t i = 0; i < result_.files.size(); ++i) {
    const std::filesystem::path& input = result_.files[i].input;
    const bool link = IsLinkFile(input);
    const bool hide = IsHiddenName(input);
    links = links || link;
    hidden = hidden || hide;
    if (link || hide) {
      result_.files[i].status = Status::Excluded;
      result_.files[i].reason = Tr(link && hide ? TextId::EncryptExcludedHiddenAndLinks
                                   : link       ? TextId::EncryptExcludedLinks
                                                : TextId::EncryptExcludedHidden);
    } else {
      todo.push_back(i);
    }
  }
  if (links && hidden)
    ui_.Inform(Tr(TextId::EncryptExcludedHiddenAndLinks));
  else if (links)
    ui_.Inform(Tr(TextId::EncryptExcludedLinks));
  else if (hidden)
    ui_.Inform(Tr(TextId::EncryptExcludedHidden));
  LeaveOutKeyStore(todo);

  // 2. Recipients, each tried once with the own keys before anything is written.
  if (!CollectRecipients()) return false;
  if (!OwnKeysUsable() || !LoadRecipientMaterial() || !TryRecipientKeys()) return false;

  // 3. Format flags and addressee table.
  flags_ = request_.recordHistory ? format_flag::kHistory : 0;
  bool anyAuthKey = false;
  for (const RecipientKey& r : recipients_) anyAuthKey = anyAuthKey || r.IsAuthKey();
  if (request_.recipientSource == RecipientSource::MakerSupportKey || anyAuthKey)
    flags_ |= format_flag::kSenderIdentity;
  if (request_.recordHistory && !BuildAddresseeTable()) return false;
  result_.formatFlags = flags_;
  return true;
}

void JobRun::LeaveOutKeyStore(std::vector<size_t>& todo) {
  if (!request_.deletePlaintexts || request_.keyStore.Empty()) return;
  std::vector<size_t> kept;
  int leftOut = 0;
  for (size_t i : todo) {
    if (request_.keyStore.Holds(result_.files[i].input)) {
      ++leftOut;
      result_.files[i].status = Status::Excluded;
    } else {
      kept.push_back(i);
    }
  }
  if (leftOut == 0) return;
  const std::string text = TrFormat(TextId::KeyStoreFilesLeftOut, leftOut);
  for (size_t i = 0; i < result_.files.size(); ++i) {
    if (result_.files[i].status == Status::Excluded && result_.files[i].reason.empty())
      result_.files[i].reason = text;
  }
  ui_.Warn(text);
  todo = kept;
}

bool JobRun::CollectRecipients() {
  if (request_.recipientSource == RecipientSource::SelfAuthKey) {
    const bool present =
        request_.recipients.size() == 1 &&
        (request_.recipients[0].InMemory() || PathExists(request_.recipients[0].file));
    if (!present) {
      ui_.Error(Tr(TextId::EncryptSelfAuthKeyMissing));
      return false;
    }
    recipients_ = request_.recipients;
    return true;
  }
  for (const RecipientKey& r : request_.recipients) {
    if (!r.InMemory() && !PathExists(r.file)) {
      ui_.Warn(TrFormat(TextId::EncryptKeyFileMissing, PathText(r.file).c_str()));
      continue;
    }
    recipients_.push_back(r);
  }
  if (const std::optional<std::string> problem = RecipientCountProblem(recipients_.size())) {
    ui_.Error(*problem);
    return false;
  }
  return true;
}

bool JobRun::BuildAddresseeTable() {
  std::vector<std::filesystem::path> keyFiles;
  for (const RecipientKey& r : recipients_) keyFiles.push_back(r.file);
  CArchiveHistoryMan history;
  int own = -1;
  if (externalAddressees_ != nullptr) {
    own = history.BuildAddressees(keyFiles, *externalAddressees_);
  } else {
    ReadOwnKeys();
    CKeyFileAddressees source(own_, request_.ownName, request_.ownMail, ui_);
    own = history.BuildAddressees(keyFiles, source);
  }
  addresseeTable_ = history.Addressees();
  if (own >= 0) return true;
  if (request_.promptsOn && !ui_.AskYesNo(Tr(TextId::EncryptHistoryWithoutCreator))) {
    trail_.Clear();  // the user ended the job; what was shown before is no reason
    return false;
  }
  flags_ = static_cast<uint8_t>(flags_ & ~format_flag::kHistory);
  result_.historyDropped = true;
  addresseeTable_.clear();
  return true;
}

void JobRun::ReadOwnKeys() {
  if (ownRead_) return;
  ownRead_ = true;
  own_.publicKeyPath = request_.ownPublicKey;
  own_.privateKeyPath = request_.ownPrivateKey;
  bool privateRead = true, publicRead = true;
  int privateError = 0, publicError = 0;
  if (!request_.ownPrivateKeyImage.empty()) {
    own_.privateKeyFile = request_.ownPrivateKeyImage;
  } else {
    privateRead = OwnKeys::ReadKeyFile(request_.ownPrivateKey, own_.privateKeyFile);
    privateError = errno;
  }
  if (!request_.ownPublicKeyImage.empty()) {
    own_.publicKeyFile = request_.ownPublicKeyImage;
  } else {
    publicRead = OwnKeys::ReadKeyFile(request_.ownPublicKey, own_.publicKeyFile);
    publicError = errno;
  }

  const std::string privateProblem =
      TrFormat(TextId::OwnPrivateKeyOpenFailed, PathText(request_.ownPrivateKey).c_str());
  const std::string publicProblem =
      TrFormat(TextId::OwnPublicKeyOpenFailed, PathText(request_.ownPublicKey).c_str());
  if (!privateRead)
    ownProblem_ = UnreadableKeyText(request_.ownPrivateKey, privateError, privateProblem);
  else if (!publicRead)
    ownProblem_ = UnreadableKeyText(request_.ownPublicKey, publicError, publicProblem);
  else if (!own_.IdentityDigest() ||
           PrivateKeyText(own_.privateKeyFile.data(), own_.privateKeyFile.size()).empty())
    ownProblem_ = privateProblem;
  else if (!IsPublicKeyFileImage(own_.publicKeyFile))
    ownProblem_ = publicProblem;
}

bool JobRun::OwnKeysUsable() {
  ReadOwnKeys();
  if (ownProblem_.empty()) return true;
  ui_.Error(ownProblem_);
  return false;
}

bool JobRun::LoadRecipientMaterial() {
  if (materialLoaded_) return true;
  material_.clear();
  for (const RecipientKey& r : recipients_) {
    RecipientMaterial m;
    errno = 0;
    switch (ReadRecipient(r, own_, ui_, m)) {
      case RecipientRead::Ok:
        break;
      case RecipientRead::KeyFileMissing: {
        const std::string missing =
            r.IsAuthKey() ? std::string(Tr(TextId::EncryptAuthKeyNotFound))
                          : TrFormat(TextId::EncryptKeyFileMissing, PathText(r.file).c_str());
        ui_.Error(UnreadableKeyText(r.file, errno, missing));
        return false;
      }
      case RecipientRead::NotAuthenticated:
        ui_.Error(Tr(TextId::EncryptKeyNotAuthenticated));
        return false;
      case RecipientRead::WrongKey:
        ui_.Error(Tr(TextId::EncryptUseCorrectPublicKey));
        return false;
    }
    material_.push_back(std::move(m));
  }
  materialLoaded_ = true;
  return true;
}

bool JobRun::TryRecipientKeys() {
  CSlotTable table;
  if (table.AllocateSlots(1) != 1) return false;
  const SlotRecord trial;
  for (const RecipientMaterial& m : material_) {
    if (table.SetSlot(0, trial.data()) != 1) return false;
    const CryptoResult wrapped = table.WrapSlot(0, m.publicBlob);
    if (!wrapped) {
      ReportCryptApiError(ui_, wrapped);
      return false;
    }
  }
  return true;
}

FileEnd JobRun::EncryptFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            WrittenFile& written, std::unique_ptr<CPendingOutput>& finished) {
  // The file is examined through the descriptor it is read through: what is wiped later must
  // be this very file.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(input.c_str(), "rb"), &std::fclose);
  if (!in) {
    ui_.Error(
        TrFormat(TextId::FileReadFailedCause, PathText(input).c_str(), CauseText(errno).c_str()));
    return FileEnd::Skipped;
  }
  struct stat st {};
  if (::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    ui_.Error(TrFormat(TextId::FileReadFailedCause, PathText(input).c_str(),
                       CauseText(S_ISDIR(st.st_mode) ? EISDIR : errno).c_str()));
    return FileEnd::Skipped;
  }
  written.source = FileIdentity::Of(st);
  if (static_cast<uint64_t>(st.st_size) >= CEncryptionJob::kMaxInputSize) {
    ui_.Error(TrFormat(TextId::EncryptFileTooLarge, PathText(input).c_str()));
    return FileEnd::Skipped;
  }

  // The containers finished before a long file are put in place and reported before it starts.
  if (!batch_.Fits(static_cast<uint64_t>(st.st_size))) batch_.Flush();
  if (!request_.destinationFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(output.parent_path(), ec);
    if (ec) {
      ui_.Error(TrFormat(TextId::FileWriteFailedCause, PathText(output.parent_path()).c_str(),
                         ec.message().c_str()));
      return FileEnd::Failed;
    }
  }
  // Staged files that a killed run left in this folder go first (our own names only).
  if (cleanedFolders_.insert(output.parent_path()).second) {
    CPendingOutput::RemoveLeftovers(output.parent_path(), startedAt_);
  }
  auto staged = std::make_unique<CPendingOutput>();
  CPendingOutput& pending = *staged;
  if (!pending.Create(output)) {
    ui_.Error(
        TrFormat(TextId::FileWriteFailedCause, PathText(output).c_str(), CauseText(errno).c_str()));
    return FileEnd::Failed;
  }

  SecureBuffer sessionKey;
  if (!DeriveSessionKey(own_.privateKeyFile.data(), own_.privateKeyFile.size(), input.string(),
                        cipher_, sessionKey)) {
    ui_.Error(TrFormat(TextId::OwnPrivateKeyOpenFailed, PathText(request_.ownPrivateKey).c_str()));
    return FileEnd::Skipped;
  }
  uint64_t bodyLength = 0;
  bool cancelled = false;
  {
    const CBodyChunks chunks(cipher_, progress_, static_cast<uint64_t>(st.st_size), pending);
    errno = 0;
    bodyLength = cipher_.CryptStream(in.get(), pending.Stream());
    cancelled = chunks.Cancelled();
  }
  const int streamError = errno;
  if (cancelled) {
    pending.Discard();  // the input was only read; an older container of that name stays
    return FileEnd::Cancelled;
  }
  if (std::ferror(in.get()) != 0) {
    ui_.Error(TrFormat(TextId::FileReadFailedCause, PathText(input).c_str(),
                       CauseText(streamError).c_str()));
    return FileEnd::Failed;
  }
  if (std::ferror(pending.Stream()) != 0) {
    ui_.Error(TrFormat(TextId::FileWriteFailedCause, PathText(output).c_str(),
                       CauseText(streamError).c_str()));
    return FileEnd::Failed;
  }
  if (bodyLength >= CEncryptionJob::kMaxInputSize) {  // the file grew while it was read
    ui_.Error(TrFormat(TextId::EncryptFileTooLarge, PathText(input).c_str()));
    return FileEnd::Failed;
  }
  in.reset();
  const FileEnd end = WriteContainer(input, pending, bodyLength, sessionKey);
  if (end == FileEnd::Encrypted) finished = std::move(staged);
  return end;
}

FileEnd JobRun::WriteContainer(const std::filesystem::path& input, CPendingOutput& pending,
                               uint64_t bodyLength, const SecureBuffer& sessionKey) {
  if (!LoadRecipientMaterial()) return FileEnd::Fatal;

  const uint32_t slotCount = static_cast<uint32_t>(recipients_.size());
  const ContainerTrailer trailer = ContainerTrailer::ForNewContainer(slotCount, bodyLength, flags_);

  if ((flags_ & format_flag::kSenderIdentity) != 0) {
    SenderIdentity sender;
    sender.name = request_.ownName;
    sender.mail = request_.ownMail;
    if (!AppendSenderIdentityBlock(pending.Stream(), cipher_, sender, own_.publicKeyFile)) {
      ReportWriteFailure(pending.Target(), errno);
      return FileEnd::Failed;
    }
  }

  const std::vector<uint8_t> ownBlob = own_.PublicBlob();
  const KeyIdentityDigest senderDigest = *own_.IdentityDigest();
  const uint32_t senderTag = SenderKeyTag(ownBlob.data(), ownBlob.size());
  const SYSTEMTIME now = CurrentClock().LocalNow();
  const bool baseFromFirst = request_.limitFromFirstDecryption && request_.limitSeconds != 0;

  CSlotTable table;
  if (table.AllocateSlots(static_cast<int32_t>(slotCount)) != 1) {
    ui_.Error(Tr(TextId::FileExceptionOccurred));
    return FileEnd::Failed;
  }
  SlotRecord plainSlot0;
  for (uint32_t i = 0; i < slotCount; ++i) {
    SlotRecord record;
    record.SetSessionKey(sessionKey.data());
    record.SetFileName(input.filename().string());
    record.SetFormatWord(SlotRecord::kFormatWordWritten);
    record.SetRecipientDigest(material_[i].digest);
    record.SetCreatorToken(creatorToken_);
    record.SetCreationTime(now);
    record.SetLimitSeconds(request_.limitSeconds);
    record.SetSenderDigest(senderDigest);
    if (baseFromFirst) record.SetLimitBaseTime(now);
    record.SetCounter(0);
    record.SetSenderKeyTag(senderTag);
    if (i == 0) plainSlot0 = record;
    if (table.SetSlot(static_cast<int32_t>(i), record.data()) != 1) return FileEnd::Fatal;
    const CryptoResult wrapped = table.WrapSlot(i, material_[i].publicBlob);
    if (!wrapped) {
      ReportCryptApiError(ui_, wrapped);
      return FileEnd::Fatal;
    }
    table.CipherSlotTail(i, sessionKey.data());
  }
  SecureBuffer records(static_cast<size_t>(slotCount) * SlotRecord::kSize);
  if (table.CopySlotsOut(records.data(), records.size()) != records.size()) {
    ui_.Error(Tr(TextId::FileExceptionOccurred));
    return FileEnd::Failed;
  }
  if (!AppendSlotTable(pending.Stream(), records.data(), slotCount)) {
    ReportWriteFailure(pending.Target(), errno);
    return FileEnd::Failed;
  }

  if ((flags_ & format_flag::kHistory) != 0) {
    if (!pending.CloseStream()) {
      ReportWriteFailure(pending.Target(), errno);
      return FileEnd::Failed;
    }
    CArchiveHistoryMan history;
    history.SetAddressees(addresseeTable_);
    history.SetContainer(trailer, plainSlot0);
    errno = 0;
    if (history.WriteNew(pending.TemporaryPath()) != CArchiveHistoryMan::kSaveOk) {
      // Without its history block the container would not be what was asked for: it is not made.
      ReportWriteFailure(pending.Target(), errno);
      return FileEnd::Failed;
    }
  } else if (!AppendTrailer(pending.Stream(), trailer)) {
    ReportWriteFailure(pending.Target(), errno);
    return FileEnd::Failed;
  }
  return FileEnd::Encrypted;
}

void JobRun::AfterJob() {
  if (result_.encryptedCount == 0) return;
  if (request_.reportCount)
    ui_.Inform(TrFormat(TextId::EncryptSucceededCount, static_cast<int>(result_.encryptedCount)));
  if (!request_.deletePlaintexts) return;
  if (!request_.wipeWithoutAsking) {
    if (!request_.promptsOn) return;
    if (!ui_.AskYesNo(
            TrFormat(TextId::EncryptConfirmWipe, static_cast<int>(result_.encryptedCount))))
      return;
  }
  for (size_t i = 0; i < result_.files.size(); ++i) {
    if (result_.files[i].status == Status::Encrypted) WipeEncrypted(result_.files[i], written_[i]);
  }
}

void JobRun::WipeEncrypted(EncryptedFile& file, const WrittenFile& written) {
  const std::optional<FileIdentity> container = FileIdentity::AtPath(file.output, false);
  if (!container || !(*container == written.container)) {
    file.wipeProblem = TrFormat(TextId::WipeSkippedContainerGone, PathText(file.input).c_str(),
                                PathText(file.output).c_str());
    ui_.Error(file.wipeProblem);
    return;
  }
  // The input was read through a symbolic link the way the user named it; the wipe itself
  // refuses to work through one, and says so.
  const std::optional<FileIdentity> source = FileIdentity::AtPath(file.input, true);
  if (!source || !(*source == written.source)) {
    file.wipeProblem = TrFormat(TextId::WipeSkippedSourceChanged, PathText(file.input).c_str());
    ui_.Error(file.wipeProblem);
    return;
  }
  file.wiped = WipeAndReport(ui_, file.input);
  if (!file.wiped) file.wipeProblem = trail_.Last();
}

}  // namespace

std::optional<std::string> RecipientCountProblem(size_t count) {
  if (count == 0) return Tr(TextId::EncryptNoValidKeyFile);
  if (count > static_cast<size_t>(CSlotTable::kMaxCount))
    return TrFormat(TextId::EncryptTooManyRecipients, static_cast<int>(CSlotTable::kMaxCount));
  return std::nullopt;
}

uint32_t RelativeLimitSeconds(int count, LimitUnit unit) {
  if (count < 1 || count > 99) return 0;
  uint32_t unitSeconds = 1;
  switch (unit) {
    case LimitUnit::Years:
      unitSeconds = 31536000;
      break;
    case LimitUnit::Weeks:
      unitSeconds = 604800;
      break;
    case LimitUnit::Days:
      unitSeconds = 86400;
      break;
    case LimitUnit::Hours:
      unitSeconds = 3600;
      break;
    case LimitUnit::Minutes:
      unitSeconds = 60;
      break;
    case LimitUnit::Seconds:
      unitSeconds = 1;
      break;
  }
  // 99 years is 3,122,064,000 seconds: it fits in 32 bits.
  return static_cast<uint32_t>(static_cast<uint64_t>(count) * unitSeconds);
}

std::optional<uint32_t> DeadlineLimitSeconds(std::time_t deadline, std::time_t now) {
  if (deadline <= now) return std::nullopt;
  const uint64_t seconds = static_cast<uint64_t>(deadline - now);
  if (seconds > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(seconds);
}

EncryptionRequest EncryptionRequest::Unattended() {
  EncryptionRequest request;
  request.promptsOn = false;
  request.askOverwrite = false;
  request.screenInputs = false;
  request.showFileCount = false;
  request.reportCount = false;
  request.wipeWithoutAsking = true;
  return request;
}

CEncryptionJob::CEncryptionJob(IUserInterface& ui, IAddresseeSource* addressees)
    : ui_(ui), addressees_(addressees) {}

CEncryptionJob::~CEncryptionJob() = default;

std::filesystem::path CEncryptionJob::OutputPathFor(const std::filesystem::path& input,
                                                    const std::filesystem::path& destinationFolder,
                                                    const std::filesystem::path& inputFolder) {
  std::filesystem::path folder =
      destinationFolder.empty() ? input.parent_path() : destinationFolder;
  if (!destinationFolder.empty() && !inputFolder.empty()) {
    const std::filesystem::path below =
        input.parent_path().lexically_normal().lexically_relative(inputFolder.lexically_normal());
    // Only a path that stays below the named folder is kept ("." for a file directly in it).
    if (!below.empty() && below != "." && *below.begin() != "..") folder /= below;
  }
  return folder / (input.filename().string() + kContainerExtension);
}

EncryptionResult CEncryptionJob::Run(const EncryptionRequest& request) {
  JobRun run(ui_, addressees_, request);
  return run.Execute();
}

}  // namespace sorvane
