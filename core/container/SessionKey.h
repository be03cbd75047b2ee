#pragma once
// The session key of a new container: eight 32-bit words, the initial state of the stream
// cipher after key set-up. It is derived once per container from the first 32 bytes of a
// SHA-512 digest over, in this order and without separators:
//   - the time text "%2d%2d%3d%d" of minute, second, milliseconds and the tick count;
//   - the input file's path;
//   - the 255-character key text taken from the user's private-key file (256 bytes at file
//     offset 104, zero bytes among the first 255 replaced by 0x01, the 256th ending the text);
//   - 32 bytes from the program's random source, so that two containers never share a
//     keystream even when everything else happens to be equal.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/common/SecureBuffer.h"
#include "platform/SystemTime.h"

namespace sorvane {

class CStreamCipher;

namespace session_key {
inline constexpr size_t kSize = 32;
inline constexpr size_t kKeyTextOffset = 104;  // length word plus 100 bytes
inline constexpr size_t kKeyTextSize = 255;    // followed by the terminating byte
inline constexpr size_t kRandomSize = 32;
}  // namespace session_key

// "%2d%2d%3d%d" with minute, second, milliseconds and tick count.
std::string SessionKeyTimeText(const SYSTEMTIME& now, uint32_t tickCount);

// The 255-character key text of a private-key file image; empty when the image is shorter
// than offset 104 + 256.
SecureBuffer PrivateKeyText(const uint8_t* privateKeyFile, size_t size);

// Derives a fresh key for the container made from inputPath, sets it into cipher
// (SetWordCount 8, SetKey) and returns the session key (the cipher's initial state, 32 bytes,
// little-endian words) in sessionKey. False, with nothing set, when the private-key image is
// too short. Time comes from CurrentClock(), the random bytes from CurrentRandom().
bool DeriveSessionKey(const uint8_t* privateKeyFile, size_t size, const std::string& inputPath,
                      CStreamCipher& cipher, SecureBuffer& sessionKey);

// Sets a 32-byte session key into cipher (SetWordCount 8, SetKey).
void SetSessionKey(CStreamCipher& cipher, const uint8_t* sessionKey);

}  // namespace sorvane
