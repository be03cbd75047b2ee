/*
 * Sends all randomness through one replaceable global source, which is the kernel generator
 * through getrandom unless replaced. NextU32 builds its value from four filled bytes, least
 * significant first.
 */
#include "platform/RandomSource.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace sorvane {

uint32_t IRandomSource::NextU32() {
  uint8_t b[4];
  Fill(b, sizeof b);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void SystemRandom::Fill(uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    // getrandom may return fewer bytes than asked, so the loop advances past them and asks for the
    // rest.
    out += got;
    size -= static_cast<size_t>(got);
  }
}

namespace {
SystemRandom g_systemRandom;
IRandomSource* g_random = &g_systemRandom;
}  // namespace

IRandomSource& CurrentRandom() { return *g_random; }

IRandomSource* SetCurrentRandom(IRandomSource* source) {
  IRandomSource* previous = g_random;
  // Null restores the system generator; the previous source is returned so that a test can put it
  // back.
  g_random = source ? source : &g_systemRandom;
  return previous;
}

}  // namespace sorvane
