#pragma once
// A test that runs once per cipher engine: each engine the CPU has is selected for the test and
// the engine in use before it is put back afterwards (the keystream-ahead thread allowed again).

#include <gtest/gtest.h>

#include <string>

#include "core/crypto/StreamCipher.h"

namespace sorvane::test {

class CipherEngineTest : public ::testing::TestWithParam<CStreamCipher::Engine> {
 protected:
  void SetUp() override {
    previous_ = CStreamCipher::ActiveEngine();
    if (!CStreamCipher::SelectEngine(GetParam()))
      GTEST_SKIP() << "engine not available on this CPU";
  }
  void TearDown() override {
    CStreamCipher::SelectEngine(previous_);
    CStreamCipher::AllowKeystreamAhead(true);
  }

 private:
  CStreamCipher::Engine previous_ = CStreamCipher::Engine::Portable;
};

// The name of a test's engine parameter, for INSTANTIATE_TEST_SUITE_P.
inline std::string EngineName(const ::testing::TestParamInfo<CStreamCipher::Engine>& info) {
  switch (info.param) {
    case CStreamCipher::Engine::Portable:
      return "Portable";
    case CStreamCipher::Engine::DoubleShift:
      return "DoubleShift";
    case CStreamCipher::Engine::Avx512:
      return "Avx512";
  }
  return "Unknown";
}

}  // namespace sorvane::test
