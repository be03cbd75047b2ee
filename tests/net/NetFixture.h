#pragma once
// Helpers shared by the network tests: the stand-in service started on a free loopback port
// for each test, and synthetic key files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/TestService.h"

namespace sorvane::test {

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service.Start(0, &error)) << error;
  }
  void TearDown() override { service.Stop(); }

  // The base URL, optionally with per-request misbehaviour directives ("status=404,crlf").
  std::string Base(const std::string& directives = "") const {
    if (directives.empty()) return service.BaseUrl();
    return service.BaseUrl() + "_/" + directives + "/";
  }

  tools::CTestService service;
};

// A 152-byte public-key file whose modulus bytes (as stored, least significant first) are
// seed, seed+1, ...
std::vector<uint8_t> MakePublicKeyFile(uint8_t seed);
// A 648-byte private-key file with the same modulus pattern and a private exponent of
// exponentSeed, exponentSeed+1, ...
std::vector<uint8_t> MakePrivateKeyFile(uint8_t seed, uint8_t exponentSeed);
// The modulus text of such a file: the stored bytes reversed, as lower-case hex.
std::string ExpectedModulusText(uint8_t seed);

}  // namespace sorvane::test
