#include "platform/CodePage932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace sorvane {
namespace {

// One conversion direction, opened once per thread (opening loads the conversion tables, which
// costs far more than converting a setting; a descriptor must not be shared between threads).
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // The descriptor in its initial shift state.
  iconv_t Fresh() const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return cd_;
  }

 private:
  iconv_t cd_;
};

// Bytes below 0x80 are the same characters in UTF-8 and code page 932.
bool IsAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Length of the UTF-8 sequence starting with lead byte c (1 for an invalid lead byte).
size_t Utf8SequenceLength(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Converts input; on an unconvertible or invalid sequence, skips `skip(lead)` bytes and appends
// replacement.
template <typename SkipFn>
std::string Convert(const IconvHandle& handle, const std::string& input,
                    const std::string& replacement, SkipFn skip) {
  if (IsAscii(input)) return input;
  const iconv_t cd = handle.Fresh();
  std::string out;
  out.reserve(input.size() * 2 + 8);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: replace the offending sequence and go on.
    size_t n = skip(static_cast<unsigned char>(*in));
    if (n > inLeft) n = inLeft;
    in += n;
    inLeft -= n;
    out += replacement;
  }
  return out;
}

}  // namespace

std::string Utf8ToCp932(const std::string& utf8) {
  thread_local const IconvHandle handle("CP932", "UTF-8");
  return Convert(handle, utf8, "?", Utf8SequenceLength);
}

std::string Cp932ToUtf8(const std::string& cp932) {
  thread_local const IconvHandle handle("UTF-8", "CP932");
  return Convert(handle, cp932, "\xEF\xBF\xBD", [](unsigned char) { return size_t{1}; });
}

}  // namespace sorvane
