/*
 * Checks CUserProfile's Extension value kept in a profile file under a temporary config folder. It
 * must read 0 until set, SetExtension must keep lines written by others, and unparsable content
 * must read as 0.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "settings/UserProfile.h"
#include "tests/support/TempDir.h"

namespace sorvane {
namespace {

TEST(UserProfile, ExtensionIsZeroUntilSetAndOtherLinesSurvive) {
  test::TempDir config;
  const CUserProfile profile(config.path());
  EXPECT_EQ(profile.Extension(), 0);
  ASSERT_TRUE(profile.SetExtension(1));
  EXPECT_EQ(profile.Extension(), 1);
  {
    // Appends a foreign section directly, bypassing CUserProfile, so the next SetExtension must
    // rewrite the file without dropping it.
    std::ofstream out(profile.File(), std::ios::app);
    out << "[Other]\nkept=yes\n";
  }
  ASSERT_TRUE(profile.SetExtension(0));
  EXPECT_EQ(profile.Extension(), 0);
  std::ifstream in(profile.File());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kept=yes"), std::string::npos);
}

TEST(UserProfile, GarbageReadsAsZero) {
  test::TempDir config;
  const CUserProfile profile(config.path());
  // Creates the profile's folder here, since nothing has been saved through the profile yet.
  std::filesystem::create_directories(profile.File().parent_path());
  // A non-numeric value followed by control bytes and no final line ending.
  std::ofstream(profile.File()) << "[SORVANE]\nExtension=abc\n\x01\x02";
  EXPECT_EQ(profile.Extension(), 0);
}

}  // namespace
}  // namespace sorvane
