/*
 * Runs the server-key set-up behind the wizard. Login checks the account with a service job, and
 * CheckStorageFolder checks the folder and the key name and refuses existing key files. SetUp
 * fetches the service's private key into the folder, then branches on the job's result code. It
 * either derives the public-key file locally or makes a local key pair and registers it, reusing
 * the same job in another mode. Run chains the three steps, and each step reports through
 * ServerKeySetup and messages on ui_.
 */
#include "net/ServerKeySetupFlow.h"

#include <array>
#include <cstring>
#include <fstream>

#include "core/common/SecureBuffer.h"
#include "net/ServiceClient.h"
#include "net/ServiceJob.h"
#include "platform/CodePage932.h"
#include "platform/LittleEndian.h"
#include "platform/PathQueries.h"
#include "platform/StagedFile.h"
#include "texts/Catalogue.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Private-key file: u32 blob length 596, the blob (header, magic "RSA2", bit length, public
// exponent, modulus, ...), time of writing and creation stamp. Its first 152 bytes hold the
// length word, the header and the modulus, which is all a public-key file holds.
constexpr size_t kPrivateKeyFileSize = CServiceClient::kServerKeyFileSize;
constexpr size_t kPublicKeyFileSize = CServiceClient::kPublicKeyFileSize;
constexpr uint32_t kPrivateBlobLength = 596;
constexpr uint32_t kPublicBlobLength = 148;
constexpr size_t kBlobTypeOffset = 4;
constexpr size_t kMagicOffset = 12;
constexpr size_t kMagicDigitOffset = 15;  // "RSA2" -> "RSA1"
constexpr uint8_t kPrivateBlobType = 7;
constexpr uint8_t kPublicBlobType = 6;
// 4 + 596 + 16 + 32 = 648 bytes.
static_assert(kPrivateKeyFileSize == 4 + kPrivateBlobLength + 16 + 32, "private-key file layout");
// 4 + 148 = 152 bytes, the prefix copied from the private-key file.
static_assert(kPublicKeyFileSize == 4 + kPublicBlobLength, "public-key file layout");
static_assert(kMagicDigitOffset == kMagicOffset + 3, "last character of the magic");

// Number of characters of a UTF-8 text (bytes that do not continue a character).
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (const char c : text) {
    // Counts the bytes that are not 10xxxxxx; for example "pässwd" has 7 bytes but 6 characters,
    // so it meets the minimum.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

CServerKeySetupFlow::CServerKeySetupFlow(IUserInterface& ui, IServicePollTimer& timer,
                                         const ServiceSettings& settings,
                                         ILocalKeyPairMaker& keyPairMaker)
    : ui_(ui), timer_(timer), settings_(settings), keyPairMaker_(keyPairMaker) {}

bool CServerKeySetupFlow::LoginInputAcceptable(const std::string& mailAddress,
                                               const std::string& password) {
  // The mail address only has to be non-empty; its form is left to the service.
  return !mailAddress.empty() && CharacterCount(password) >= kMinPasswordLength;
}

bool CServerKeySetupFlow::Login(const std::string& mailAddress, const std::string& password) {
  if (!LoginInputAcceptable(mailAddress, password)) {
    ui_.ShowMessage(Tr(TextId::ServiceWizardLoginInvalid), MessageKind::Error);
    return false;
  }
  CServiceJob job(ui_, settings_);
  job.SetMode(CServiceJob::kModeAccountCheck);
  job.SetMailAndPassword(mailAddress, password);
  // A job closed early leaves the page where it is; what its worker does later is not read.
  return job.Run(timer_) == CServiceJob::Outcome::Completed && job.LoggedIn() == 1;
}

std::string CServerKeySetupFlow::KeyNameFromMail(const std::string& mailAddress) {
  // Without "@", find gives npos and the whole address is used; "a.b c@host" gives "a_b_c".
  std::string name = mailAddress.substr(0, mailAddress.find('@'));
  for (char& c : name) {
    if (c == '.' || c == ' ') c = '_';
  }
  return name;
}

bool CServerKeySetupFlow::IsUsableKeyName(const std::string& keyName) {
  // The length limit applies to the code page 932 form, not the UTF-8 bytes.
  if (keyName.empty() || Utf8ToCp932(keyName).size() > kMaxKeyNameBytes) return false;
  for (const char ch : keyName) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // A NUL byte is refused by the control check first; strchr alone would match the set's
    // terminator for it.
    if (c < 0x20 || c == 0x7F || std::strchr("/:*?\"<>|\\", ch) != nullptr) return false;
  }
  return true;
}

fs::path CServerKeySetupFlow::PrivateKeyPath(const fs::path& folder, const std::string& keyName) {
  return folder / (keyName + "Private.vpri");
}

fs::path CServerKeySetupFlow::PublicKeyPath(const fs::path& folder, const std::string& keyName) {
  return folder / (keyName + ".vpub");
}

bool CServerKeySetupFlow::CheckStorageFolder(const fs::path& folder,
                                             const std::string& mailAddress) {
  std::error_code ec;
  // A path that is missing, is not a folder or cannot be checked all give the same message.
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    ui_.ShowMessage(Tr(TextId::ServiceWizardFolderMissing), MessageKind::Error);
    return false;
  }
  const std::string keyName = KeyNameFromMail(mailAddress);
  if (!IsUsableKeyName(keyName)) {
    ui_.ShowMessage(TrFormat(TextId::ServiceWizardKeyNameUnusable, mailAddress.c_str()),
                    MessageKind::Error);
    return false;
  }
  // The private-key file of an earlier set-up, and equally its public-key file: neither is
  // ever replaced.
  if (NameTaken(PrivateKeyPath(folder, keyName)) || NameTaken(PublicKeyPath(folder, keyName))) {
    ui_.ShowMessage(
        TrFormat(TextId::ServiceWizardKeyExistsFormat, settings_.DisplayHostName().c_str()),
        MessageKind::Error);
    return false;
  }
  return true;
}

bool CServerKeySetupFlow::WritePublicKeyFromPrivate(const fs::path& privateKeyFile,
                                                    const fs::path& publicKeyFile) {
  std::error_code ec;
  // The size must be exactly 648; a failing file_size also sets ec.
  if (!fs::is_regular_file(privateKeyFile, ec) ||
      fs::file_size(privateKeyFile, ec) != kPrivateKeyFileSize || ec) {
    return false;
  }
  // A SecureBuffer, as the image holds the private key.
  SecureBuffer image(kPrivateKeyFileSize);
  std::ifstream in(privateKeyFile, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size())))
    return false;
  const uint8_t* p = image.data();
  // Checks the length word, blob type 7 and magic "RSA2" before any byte is copied.
  if (LoadU32(p) != kPrivateBlobLength || p[kBlobTypeOffset] != kPrivateBlobType ||
      std::memcmp(p + kMagicOffset, "RSA2", 4) != 0) {
    return false;
  }
  std::array<uint8_t, kPublicKeyFileSize> file{};
  // The first 152 bytes: length word, header and modulus.
  std::memcpy(file.data(), p, file.size());
  // 596 fits in two bytes, so bytes 2 and 3 of the copied length word are already 0; setting bytes
  // 0 and 1 makes it 148.
  file[0] = static_cast<uint8_t>(kPublicBlobLength);
  file[1] = 0;
  file[kBlobTypeOffset] = kPublicBlobType;
  file[kMagicDigitOffset] = '1';
  return ReplaceFileWhole(publicKeyFile, file.data(), file.size(), FileAccess::PrivateReadOnly);
}

ServerKeySetup CServerKeySetupFlow::SetUp(const fs::path& folder, const std::string& mailAddress,
                                          const std::string& password) {
  ServerKeySetup result;
  // The paths are fixed before the job, which writes the private key to privateKeyFile.
  result.keyName = KeyNameFromMail(mailAddress);
  result.privateKeyFile = PrivateKeyPath(folder, result.keyName);
  result.publicKeyFile = PublicKeyPath(folder, result.keyName);
  result.ownerName = mailAddress;
  result.ownerMail = mailAddress;

  CServiceJob job(ui_, settings_);
  job.SetMode(CServiceJob::kModeServerKey);
  job.SetMailAndPassword(mailAddress, password);
  job.SetOutputKeyPath(result.privateKeyFile);
  // serverResult stays -1 when the key-pair job does not complete.
  if (job.Run(timer_) != CServiceJob::Outcome::Completed) {
    result.outcome = ServerKeySetup::Outcome::Failed;
    return result;
  }
  result.serverResult = job.ResultCode();

  switch (result.serverResult) {
    case CServiceClient::kServerKeyOk:
      if (!WritePublicKeyFromPrivate(result.privateKeyFile, result.publicKeyFile)) {
        ui_.ShowMessage(TrFormat(TextId::ServiceWizardPublicKeyWriteFailed,
                                 result.publicKeyFile.string().c_str()),
                        MessageKind::Error);
        result.outcome = ServerKeySetup::Outcome::Failed;
        return result;
      }
      result.fromService = true;
      result.outcome = ServerKeySetup::Outcome::KeyPairReady;
      return result;

    case CServiceClient::kServerKeyPublicRegistered:
      // Declining ends the program with declined set; the service's registered key is left alone.
      if (!ui_.AskYesNo(Tr(TextId::ServiceWizardPublicKeyRegisteredAsk))) {
        result.declined = true;
        result.outcome = ServerKeySetup::Outcome::EndProgram;
        return result;
      }
      // Agreeing continues as if the service held no key.
      [[fallthrough]];
    case CServiceClient::kServerKeyNone: {
      if (!keyPairMaker_.MakeKeyPair(result.publicKeyFile, result.privateKeyFile)) {
        // No usable key is left: the set-up cannot go on.
        ui_.ShowMessage(Tr(TextId::ServiceWizardSystemErrorExit), MessageKind::Error);
        result.outcome = ServerKeySetup::Outcome::EndProgram;
        return result;
      }
      // The same job keeps its mail address and password; only the mode and key path change.
      job.SetMode(CServiceJob::kModeRegisterKey);
      job.SetKeyPath(result.publicKeyFile);
      const bool completed = job.Run(timer_) == CServiceJob::Outcome::Completed;
      // An incomplete registration gives -1, which is neither ending code, so the result is
      // KeyPairReady with registered false.
      result.registrationResult = completed ? job.ResultCode() : -1;
      if (result.registrationResult == CServiceClient::kRegisterNetwork ||
          result.registrationResult == CServiceClient::kRegisterOther) {
        ui_.ShowMessage(Tr(TextId::ServiceWizardSystemErrorExit), MessageKind::Error);
        result.outcome = ServerKeySetup::Outcome::EndProgram;
        return result;
      }
      result.registered = result.registrationResult == CServiceClient::kRegisterOk;
      result.outcome = ServerKeySetup::Outcome::KeyPairReady;
      return result;
    }

    default:  // 2 and 255: the job has shown its message
      result.outcome = ServerKeySetup::Outcome::Failed;
      return result;
  }
}

ServerKeySetup CServerKeySetupFlow::Run(const std::string& mailAddress, const std::string& password,
                                        const fs::path& folder) {
  // keyName is filled even when refused, so the caller can still show it.
  ServerKeySetup refused;
  refused.keyName = KeyNameFromMail(mailAddress);
  if (!Login(mailAddress, password)) {
    refused.outcome = ServerKeySetup::Outcome::LoginRefused;
    return refused;
  }
  if (!CheckStorageFolder(folder, mailAddress)) {
    refused.outcome = ServerKeySetup::Outcome::FolderRefused;
    return refused;
  }
  // SetUp's job signs in again with the same password.
  return SetUp(folder, mailAddress, password);
}

}  // namespace sorvane
