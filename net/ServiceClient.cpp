/*
 * Builds the request URLs for the key service's calls, sends them through the inherited HTTP
 * getters, and turns the plain-text replies into result codes, a step counter and key files on
 * disk. Each call that carries the password builds its URL in a CredentialUrl, which is wiped when
 * the call returns. Every GET is wrapped by BeginRequest and EndRequest, so the busy flag and
 * start tick give the progress window a running time. Replies are checked before use: a public-key
 * reply must be 256 hex digits, which become a 152-byte key file, and a private-key download must
 * match a fixed 648-byte layout before it replaces the output file. The job's step ranges count on
 * the step increments in these calls.
 */
#include "net/ServiceClient.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/common/SecureBuffer.h"
#include "net/KeyHexText.h"
#include "net/UrlEncode.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "platform/StagedFile.h"

namespace sorvane {
namespace {

constexpr const char* kProductAgent = "SORVANE Razid";

// A request URL that carries the password: built in one buffer (no partial copies left behind
// by concatenation) and wiped when the request is done.
class CredentialUrl {
 public:
  // The part sizes are summed first and the string reserves once, so the appends never reallocate
  // and no freed buffer is left holding part of the password.
  CredentialUrl(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    url_.reserve(size);
    for (std::string_view part : parts) url_.append(part);
  }
  // Wipes the whole URL, encoded password included, before the string releases its buffer.
  ~CredentialUrl() { SecureWipe(url_.data(), url_.size()); }
  CredentialUrl(const CredentialUrl&) = delete;
  CredentialUrl& operator=(const CredentialUrl&) = delete;
  const std::string& Get() const { return url_; }

 private:
  std::string url_;
};

// Public-key file written from a fetched modulus: length, blob header, modulus.
constexpr uint32_t kPublicBlobLength = 148;
constexpr uint32_t kKeyExchangeAlgorithm = 0xA400;
constexpr uint32_t kBitLength = 1024;
constexpr uint32_t kPublicExponent = 65537;
constexpr size_t kModulusBytes = 128;
constexpr size_t kModulusOffset = 24;
// 24 + 128 = 152, so the modulus fills the file to its last byte and the writes below cover every
// byte of the array.
static_assert(kModulusOffset + kModulusBytes == CServiceClient::kPublicKeyFileSize,
              "modulus ends the public-key file");
static_assert(4 + kPublicBlobLength == CServiceClient::kPublicKeyFileSize, "length word");

// Server-generated private-key file: length word, then the blob header.
constexpr uint32_t kPrivateBlobLength = 596;
constexpr uint8_t kPrivateBlobType = 7;
constexpr size_t kBlobTypeOffset = 4;
constexpr size_t kBlobMagicOffset = 12;
// 4 + 596 + 16 + 32 = 648, the exact size IsServerPrivateKeyFile demands of a download.
static_assert(4 + kPrivateBlobLength + 16 + 32 == CServiceClient::kServerKeyFileSize,
              "private-key file layout");

// Gives the value of one hex digit in either case, so 'b' and 'B' both give 11; any other
// character gives -1, which makes the caller reject the whole text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 152-byte public-key file for a modulus text of exactly 256 hex digits (most significant
// byte first); false for any other text.
bool PublicKeyFileFromModulusText(const std::string& text,
                                  std::array<uint8_t, CServiceClient::kPublicKeyFileSize>& file) {
  // The text needs two characters per modulus byte; a shorter, longer or empty reply is refused
  // before any byte of the file is written.
  if (text.size() != kModulusBytes * 2) return false;
  std::array<uint8_t, kModulusBytes> modulus{};
  for (size_t i = 0; i < kModulusBytes; ++i) {
    // For a text that starts "0A", i = 0 gives hi 0 and lo 10, so the byte 10 lands in
    // modulus[127].
    const int hi = HexValue(text[2 * i]);
    const int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Stored from the last position backwards: the blob keeps numbers least significant first.
    modulus[kModulusBytes - 1 - i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // The header goes in order: length word 148, then the type and version bytes, two zero bytes,
  // the algorithm word, the tag, the bit length and the exponent, and the reversed modulus from
  // offset 24 on.
  uint8_t* p = file.data();
  StoreU32(p, kPublicBlobLength);
  p[4] = 6;  // public-key blob
  p[5] = 2;  // version
  p[6] = 0;
  p[7] = 0;
  StoreU32(p + 8, kKeyExchangeAlgorithm);
  std::memcpy(p + 12, "RSA1", 4);
  StoreU32(p + 16, kBitLength);
  StoreU32(p + 20, kPublicExponent);
  std::memcpy(p + kModulusOffset, modulus.data(), kModulusBytes);
  return true;
}

// An address goes into the query as typed; one that holds a byte that would change the query's
// meaning or is not allowed in a URL is refused rather than sent.
bool IsQuerySafe(const std::string& text) {
  // An empty address is refused, so no request goes out with an empty ma= value.
  if (text.empty()) return false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Rejects space, control characters, DEL and every byte above ASCII, so an address with a
    // space in it fails here.
    if (c <= 0x20 || c >= 0x7F) return false;
    // These characters would end the parameter (&), start a fragment (#) or start an escape (%),
    // or they may not stand bare in a URL.
    if (c == '&' || c == '#' || c == '%' || c == '"' || c == '<' || c == '>' || c == '\\' ||
        c == '^' || c == '`' || c == '{' || c == '|' || c == '}')
      return false;
  }
  return true;
}

// The key hash of the service goes back to it in the second request.
bool IsKeyHashToken(const std::string& text) {
  // The text must be 1 to 512 characters, all letters, digits or - _ . ~, so it can be appended to
  // the next URL with no encoding.
  if (text.empty() || text.size() > 512) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_' || c == '.' || c == '~';
    if (!ok) return false;
  }
  return true;
}

bool IsServerPrivateKeyFile(const uint8_t* data, size_t size) {
  // Accepts only a body of exactly 648 bytes whose length word is 596, whose type byte at offset 4
  // is 7 and whose tag at offset 12 is "RSA2"; a short download fails the size test at once.
  return size == CServiceClient::kServerKeyFileSize && LoadU32(data) == kPrivateBlobLength &&
         data[kBlobTypeOffset] == kPrivateBlobType &&
         std::memcmp(data + kBlobMagicOffset, "RSA2", 4) == 0;
}

}  // namespace

CServiceClient::~CServiceClient() { WipeCredentials(); }

void CServiceClient::WipeCredentials() {
  // The bytes are overwritten before clear, because clear alone leaves the old characters in the
  // string's buffer.
  SecureWipe(password_.data(), password_.size());
  password_.clear();
  mail_.clear();
}

std::string CServiceClient::MakeUserAgent(const std::string& buildLabel) {
  // The label follows "build" with no space between them, so a label of "42" gives a user agent
  // ending in "- build42".
  return std::string(kProductAgent) + " - build" + buildLabel;
}

void CServiceClient::Init(const std::string& baseUrl, const std::string& buildLabel) {
  loggedIn_.store(0);
  step_.store(0);
  busy_.store(0);
  baseUrl_ = baseUrl;
  SetUserAgent(MakeUserAgent(buildLabel));
}

void CServiceClient::SetMailAndPassword(const std::string& mailAddress,
                                        const std::string& password) {
  WipeCredentials();
  // Both are stored already encoded, so every URL below can splice them in directly.
  mail_ = UrlEncode(mailAddress);
  std::string encoded = UrlEncode(password);
  password_.assign(encoded);
  // The temporary encoded copy is wiped once password_ holds its own copy.
  SecureWipe(encoded.data(), encoded.size());
}

int CServiceClient::ElapsedSeconds() const {
  if (busy_.load() == 0) return 0;
  // Unsigned subtraction keeps the difference right even if the tick count wraps past 2^32 between
  // the start and now; for example, 2500 ticks give 2 seconds.
  const uint32_t elapsed = CurrentClock().TickCount() - startTick_.load();
  return static_cast<int>(elapsed / 1000);
}

void CServiceClient::BeginRequest() {
  // The start tick is stored before busy is set, so a reader that sees busy never pairs it with
  // the previous request's tick.
  startTick_.store(CurrentClock().TickCount());
  busy_.store(1);
}

void CServiceClient::EndRequest() { busy_.store(0); }

std::string CServiceClient::TimedGetText(const std::string& url) {
  BeginRequest();
  std::string reply = GetText(url);
  EndRequest();
  return reply;
}

int CServiceClient::TimedGetBytes(const std::string& url, uint8_t* buffer, size_t capacity,
                                  size_t* received, bool* tooLong) {
  BeginRequest();
  const int ok = GetBytes(url, buffer, capacity, received, tooLong);
  EndRequest();
  return ok;
}

bool CServiceClient::ConnectCheck() {
  // This URL carries no password, so a plain string is enough; the step counts whether or not the
  // service answered.
  const std::string reply = TimedGetText(baseUrl_ + "?action_api_common_connectcheck=true");
  step_.fetch_add(1);
  if (reply == kReplyConnect) return true;
  // Only a failure writes the result code; a success leaves the code for the later call to set.
  result_.store(kConnectFailed);
  return false;
}

int CServiceClient::Login() {
  const CredentialUrl url{baseUrl_, "api/?c=login&ma=", mail_, "&pw=", password_};
  const std::string reply = TimedGetText(url.Get());
  step_.fetch_add(1);
  if (reply == kReplySuccess) {
    loggedIn_.store(1);
    return kLoginOk;
  }
  loggedIn_.store(0);
  // A reply of exactly "fail" means the credentials were refused; an HTTP error text or any other
  // body counts as a system error.
  return reply == kReplyFail ? kLoginWrong : kLoginSystemError;
}

std::string CServiceClient::RegisterPublicKey() {
  CKeyHexText key;
  // A missing or malformed key file is not sent: nothing to register.
  if (key.ReadPublicKey(keyPath_) == 0) return kReplyFail;
  // This step counts only when a key was read, so a missing key leaves the register job at step 1
  // of its 3, and the poll then ends the job early.
  step_.fetch_add(1);
  const CredentialUrl url{
      baseUrl_,         "?action_api_key_regkey=true&ma=", mail_, "&pw=", password_, "&pubkey=",
      key.ModulusText()};
  const std::string reply = TimedGetText(url.Get());
  step_.fetch_add(1);
  if (reply == kReplySuccess) {
    result_.store(kRegisterOk);
  } else if (reply == kHttpError) {
    result_.store(kRegisterNetwork);
  } else {
    result_.store(kRegisterOther);
  }
  return reply;
}

int CServiceClient::KeyStatus() {
  CKeyHexText key;
  key.ReadPublicKey(keyPath_);  // an unreadable key goes as an empty text; the service says no
  step_.fetch_add(1);
  const CredentialUrl url{baseUrl_, "api/?c=getkeystatus&ma=", mail_, "&pw=", password_,
                          "&pk=",   key.ModulusText()};
  const std::string reply = TimedGetText(url.Get());
  step_.fetch_add(1);
  struct Word {
    const char* reply;
    int code;
  };
  // Replies are matched in table order, and the first equal word sets the code; for example,
  // "samekeyreg" stores 6. Any other body matches nothing, and the return reads back whatever code
  // was stored before.
  static const Word kWords[] = {
      {kReplyFail, kStatusWrongPassword},
      {kReplyDbError, kStatusDbError},
      {kReplyNoKey, kStatusNoKey},
      {kReplyKeyRegistered, kStatusKeyCurrent},
      {kHttpError, kStatusNetwork},
      {kReplySameKey, kStatusSameKey},
      {kReplyServiceKeyNewer, kStatusServiceKeyNewer},
  };
  for (const Word& w : kWords) {
    if (reply == w.reply) {
      result_.store(w.code);
      break;
    }
  }
  return result_.load();
}

int CServiceClient::FetchPublicKey(const std::string& address,
                                   const std::filesystem::path& outputFile) {
  // A refused address costs no request and leaves the output file untouched.
  if (!IsQuerySafe(address)) return 0;
  const std::string reply = TimedGetText(baseUrl_ + "?action_api_key_getkey=true&ma=" + address);
  if (reply == kHttpError) return 0;
  // The file is built fully in memory, so a bad reply never reaches the disk.
  std::array<uint8_t, kPublicKeyFileSize> file{};
  if (!PublicKeyFileFromModulusText(reply, file)) return 0;
  // The whole file replaces the output in one call, marked private and read-only; a write failure
  // returns 0.
  return ReplaceFileWhole(outputFile, file.data(), file.size(), FileAccess::PrivateReadOnly) ? 1
                                                                                             : 0;
}

int CServiceClient::FetchServerKeyPair() {
  // With the connection check, the three increments in this call make four, which is the
  // server-key job's range. The first comes before the request, so the window shows its waiting
  // text while the request runs.
  step_.fetch_add(1);
  const CredentialUrl query{baseUrl_, "api/?c=getsrvgenkey&ma=", mail_, "&pw=", password_};
  const std::string reply = TimedGetText(query.Get());
  step_.fetch_add(1);
  int code = kServerKeyOk;
  if (reply == kReplyFail) {
    code = kServerKeyWrong;
  } else if (reply == kReplyNoKey) {
    code = kServerKeyNone;
  } else if (reply == kReplyPublicKeyRegistered) {
    code = kServerKeyPublicRegistered;
  } else if (reply == kHttpError) {
    code = kServerKeyNetwork;
  } else if (!IsKeyHashToken(reply)) {
    code = kServerKeyUnusable;
  } else {
    // The capacity is exactly the file size. A failed download counts as unusable when the getter
    // reports the body too long, and as a network failure otherwise.
    SecureBuffer body(kServerKeyFileSize);
    size_t received = 0;
    bool tooLong = false;
    // The second URL repeats the first query, password included, with the hash appended.
    const CredentialUrl keyQuery{query.Get(), "&srvkeyhash=", reply};
    if (TimedGetBytes(keyQuery.Get(), body.data(), body.size(), &received, &tooLong) == 0) {
      code = tooLong ? kServerKeyUnusable : kServerKeyNetwork;
    } else if (!IsServerPrivateKeyFile(body.data(), received)) {
      code = kServerKeyUnusable;
    } else if (!ReplaceFileWhole(outputKeyPath_, body.data(), received,
                                 FileAccess::PrivateReadOnly)) {
      code = kServerKeyUnusable;
    }
  }
  // Every outcome completes the job's last step, so the progress window ends on its own.
  step_.fetch_add(1);
  return code;
}

}  // namespace sorvane
