/*
 * Builds a per-container session key and keys a stream cipher with it. DeriveSessionKey takes the
 * key text from the private-key file image, hashes the time text, the path, the key text and fresh
 * random bytes, and keys the cipher from the first 32 digest bytes through SetSessionKey. It then
 * hands back the cipher's initial state, not the digest, as the session key to store.
 */
#include "core/container/SessionKey.h"

#include <cstdio>

#include "core/crypto/SHA.h"
#include "core/crypto/StreamCipher.h"
#include "platform/Clock.h"
#include "platform/LittleEndian.h"
#include "platform/RandomSource.h"

namespace sorvane {

// SetSessionKey and the initial-state copy both move exactly kWordCount words, so the byte key
// must fill them exactly.
static_assert(session_key::kSize == CStreamCipher::kWordCount * 4, "eight key words");

std::string SessionKeyTimeText(const SYSTEMTIME& now, uint32_t tickCount) {
  // The widest possible text is well under 64 characters, so it is never cut. A negative snprintf
  // result yields an empty string.
  char text[64];
  const int n =
      std::snprintf(text, sizeof text, "%2d%2d%3d%u", static_cast<int>(now.wMinute),
                    static_cast<int>(now.wSecond), static_cast<int>(now.wMilliseconds), tickCount);
  return std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

// The image must reach one byte past the 255-byte text (104 + 255 + 1 = 360 bytes), though that
// last byte is not copied.
SecureBuffer PrivateKeyText(const uint8_t* privateKeyFile, size_t size) {
  if (privateKeyFile == nullptr ||
      size < session_key::kKeyTextOffset + session_key::kKeyTextSize + 1)
    return SecureBuffer();
  SecureBuffer text(privateKeyFile + session_key::kKeyTextOffset, session_key::kKeyTextSize);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == 0) text[i] = 0x01;
  return text;
}

void SetSessionKey(CStreamCipher& cipher, const uint8_t* sessionKey) {
  uint32_t words[CStreamCipher::kWordCount];
  for (int i = 0; i < CStreamCipher::kWordCount; ++i) words[i] = LoadU32(sessionKey + 4 * i);
  cipher.SetWordCount(CStreamCipher::kWordCount);
  cipher.SetKey(words);
  // The key words are wiped once the cipher holds them.
  SecureWipe(words, sizeof words);
}

bool DeriveSessionKey(const uint8_t* privateKeyFile, size_t size, const std::string& inputPath,
                      CStreamCipher& cipher, SecureBuffer& sessionKey) {
  const SecureBuffer keyText = PrivateKeyText(privateKeyFile, size);
  // This check comes first, so on failure neither cipher nor sessionKey has been touched.
  if (keyText.empty()) return false;

  const IClock& clock = CurrentClock();
  const std::string timeText = SessionKeyTimeText(clock.LocalNow(), clock.TickCount());
  SecureBuffer random(session_key::kRandomSize);
  CurrentRandom().Fill(random.data(), random.size());

  CSHA sha;
  sha.AddData(reinterpret_cast<const uint8_t*>(timeText.data()),
              static_cast<int32_t>(timeText.size()));
  // Paths are far below 2 GiB; feed them in pieces anyway so that no cast can wrap.
  constexpr size_t kPiece = 1 << 20;
  for (size_t at = 0; at < inputPath.size(); at += kPiece) {
    // This is the smaller of the bytes left and kPiece; a 10-byte path goes in as one 10-byte
    // piece.
    const size_t n = inputPath.size() - at < kPiece ? inputPath.size() - at : kPiece;
    sha.AddData(reinterpret_cast<const uint8_t*>(inputPath.data() + at), static_cast<int32_t>(n));
  }
  sha.AddData(keyText.data(), static_cast<int32_t>(keyText.size()));
  sha.AddData(random.data(), static_cast<int32_t>(random.size()));
  SecureBuffer digest(CSHA::kDigestSize);
  sha.FinalDigest(digest.data());

  // Only the first kWordCount * 4 = 32 bytes of the digest are read as key words.
  SetSessionKey(cipher, digest.data());
  uint32_t initial[CStreamCipher::kWordCount];
  cipher.GetInitialState(initial);
  // sessionKey is resized only here, after every step that can fail.
  sessionKey.Resize(session_key::kSize);
  for (int i = 0; i < CStreamCipher::kWordCount; ++i)
    StoreU32(sessionKey.data() + 4 * i, initial[i]);
  SecureWipe(initial, sizeof initial);
  return true;
}

}  // namespace sorvane
