/*
 * Checks the text edits behind default application registration. AddDefaultApplications puts each
 * type-to-entry pair into the default applications section and records its insertions in a
 * MimeAppsChange. RemoveDefaultApplications takes out only what that record lists. The cases check
 * that the round trip returns the text byte for byte, that types the user already mapped are left
 * alone, and that removal stays inside that section.
 */
#include <gtest/gtest.h>

#include "gui/platform/MimeAppsList.h"

namespace sorvane::gui {
namespace {

// Two types mapped to the same entry; every case adds and removes this list.
const std::vector<std::pair<std::string, std::string>> kDefaults = {
    {"application/x-a", "sorvane.desktop"}, {"application/x-b", "sorvane.desktop"}};

TEST(MimeAppsList, DefaultsGoIntoTheSectionAndComeOutLeavingEveryOtherByte) {
  const struct {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"no file", "",
       "[Default Applications]\napplication/x-a=sorvane.desktop\n"
       "application/x-b=sorvane.desktop\n"},
      {"other section, last line unfinished", "[Added Associations]\ntext/plain=gedit.desktop",
       "[Added Associations]\ntext/plain=gedit.desktop\n[Default Applications]\n"
       "application/x-a=sorvane.desktop\napplication/x-b=sorvane.desktop\n"},
      {"section in the middle, blank line kept before the next one",
       "[Default Applications]\ntext/plain=gedit.desktop\n\n[Added Associations]\nx/y=z.desktop\n",
       "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-a=sorvane.desktop\n"
       "application/x-b=sorvane.desktop\n\n[Added Associations]\nx/y=z.desktop\n"},
      {"the user's own default for one type is kept",
       "# mine\n[Default Applications]\napplication/x-a = other.desktop\n",
       "# mine\n[Default Applications]\napplication/x-a = other.desktop\n"
       "application/x-b=sorvane.desktop\n"},
  };
  // Add, then remove on the result, must give back the original. The unfinished-last-line row
  // shows the record also covers the newline added to end the user's line.
  for (const auto& c : cases) {
    MimeAppsChange change;
    const std::string added = AddDefaultApplications(c.before, kDefaults, &change);
    EXPECT_EQ(added, c.after) << c.name;
    EXPECT_EQ(RemoveDefaultApplications(added, change), c.before) << c.name;
  }
}

// When every type already has a default, the text comes back unchanged, including its missing
// final newline.
TEST(MimeAppsList, NothingToAddLeavesTheTextAndRecordsNoChange) {
  const std::string text =
      "[Default Applications]\napplication/x-a=mine.desktop\napplication/x-b=mine.desktop";
  MimeAppsChange change;
  EXPECT_EQ(AddDefaultApplications(text, kDefaults, &change), text);
  EXPECT_TRUE(change.Empty());
  EXPECT_EQ(RemoveDefaultApplications(text, change), text);
}

// Removal works from the record, not a saved copy. The header it created stays here only because a
// user line now sits under it; the empty-file row shows it goes when nothing else is left.
TEST(MimeAppsList, RemovalKeepsLinesTheUserAddedAfterwards) {
  MimeAppsChange change;
  std::string text = AddDefaultApplications("", kDefaults, &change);
  // The user adds a default of his own under the section we made.
  text += "image/png=viewer.desktop\n";
  EXPECT_EQ(RemoveDefaultApplications(text, change),
            "[Default Applications]\nimage/png=viewer.desktop\n");
  // Lines outside the section that look like ours are not touched.
  EXPECT_EQ(RemoveDefaultApplications("[Other]\napplication/x-a=sorvane.desktop\n", change),
            "[Other]\napplication/x-a=sorvane.desktop\n");
}

}  // namespace
}  // namespace sorvane::gui
