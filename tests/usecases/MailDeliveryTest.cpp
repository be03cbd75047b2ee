// Which mail addresses may be handed to the mail program.

#include <gtest/gtest.h>

#include <string>

#include "usecases/MailDelivery.h"

namespace sorvane::test {
namespace {

TEST(MailDeliveryTest, OnlyAddressesNamingOneMailboxAreUsable) {
  struct Case {
    const char* address;
    bool usable;
  };
  for (const Case& c : {Case{"bob@example.org", true}, Case{"a.b+c@sub.example.jp", true},
                        Case{"", false}, Case{"no-at-sign", false},
                        Case{"-oProxyCommand=x@example.org", false},  // an option of the command
                        Case{"bob @example.org", false}, Case{"bob@example.org,eve@x", false},
                        Case{"bob@example.org;eve@x", false}, Case{"<bob@example.org>", false},
                        Case{"bob@example.org\n", false}, Case{"bob\x7f@example.org", false}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(usecases::IsUsableMailAddress(c.address), c.usable);
  }
}

}  // namespace
}  // namespace sorvane::test
