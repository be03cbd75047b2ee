#include "platform/CodePage932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace sorvane {
namespace {

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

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
std::string Convert(const char* to, const char* from, const std::string& input,
                    const std::string& replacement, SkipFn skip) {
  IconvHandle cd(to, from);
  std::string out;
  out.reserve(input.size() * 2 + 8);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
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
  return Convert("CP932", "UTF-8", utf8, "?", Utf8SequenceLength);
}

std::string Cp932ToUtf8(const std::string& cp932) {
  return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", [](unsigned char) { return size_t{1}; });
}

}  // namespace sorvane
