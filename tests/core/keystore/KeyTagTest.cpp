// Stored key tags (data/key_tag.vec), made with an independent model of the blob scrambling and
// the fingerprint: recipient lists and slots keep these values, so they must never drift.

#include <gtest/gtest.h>

#include <vector>

#include "core/keystore/KeyTag.h"
#include "tests/support/VectorFile.h"

namespace sorvane {
namespace {

TEST(KeyTagVectors, TagAndSenderTagOfStoredBlobs) {
  for (const test::VectorCase& c : test::ReadVectorFile(SORVANE_TEST_DATA "/key_tag.vec")) {
    SCOPED_TRACE(c.Source());
    const std::vector<uint8_t> blob = c.Bytes("Blob");
    EXPECT_EQ(KeyTagFingerprint(blob.data(), blob.size()), c.Hex64("Tag"));
    EXPECT_EQ(SenderKeyTag(blob.data(), blob.size()), c.Hex64("SenderTag"));
  }
}

}  // namespace
}  // namespace sorvane
