// The catalogue's language switched on one thread while another thread looks up and formats
// texts, as a user-interface thread does while a job runs. Every text must come out whole in
// one language; under ThreadSanitizer the run must also report no data race.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "texts/Catalogue.h"

namespace sorvane {
namespace {

TEST(CatalogueThreads, LanguageSwitchesWhileAnotherThreadFormats) {
  Catalogue& catalogue = TheCatalogue();
  const Language before = catalogue.CurrentLanguage();
  catalogue.SetLanguage(Language::Japanese);

  const std::string japanese = catalogue.Format(TextId::OptionIdleMinutes, 7);
  const std::string japaneseTitle = catalogue.Text(TextId::MenuEncryption, Language::Japanese);
  catalogue.SetLanguage(Language::English);
  const std::string english = catalogue.Format(TextId::OptionIdleMinutes, 7);
  const std::string englishTitle = catalogue.Text(TextId::MenuEncryption, Language::English);
  catalogue.SetLanguage(Language::Japanese);
  ASSERT_NE(japanese, english);

  constexpr int kSwitches = 2000;
  // Relaxed counters only pace the two threads; they set up no ordering between them, so a
  // language held without synchronisation would still show up as a race.
  std::atomic<int> formatted{0};
  std::atomic<bool> done{false};
  int mixed = 0, seenJapanese = 0, seenEnglish = 0;

  std::thread job([&] {
    while (!done.load(std::memory_order_relaxed)) {
      const std::string text = TrFormat(TextId::OptionIdleMinutes, 7);
      const std::string title = Tr(TextId::MenuEncryption);
      if (text == japanese) {
        ++seenJapanese;
      } else if (text == english) {
        ++seenEnglish;
      } else {
        ++mixed;
      }
      if (title != japaneseTitle && title != englishTitle) ++mixed;
      formatted.fetch_add(1, std::memory_order_relaxed);
    }
  });

  for (int i = 0; i < kSwitches; ++i) {
    catalogue.SetLanguage(i % 2 == 0 ? Language::English : Language::Japanese);
    catalogue.SetLanguageSetting(i % 3 == 0 ? "JP" : "EN");
    // Let the job format at least once under each setting before the next switch.
    const int seen = formatted.load(std::memory_order_relaxed);
    while (formatted.load(std::memory_order_relaxed) == seen) std::this_thread::yield();
  }
  done.store(true, std::memory_order_relaxed);
  job.join();

  EXPECT_EQ(mixed, 0);
  EXPECT_GT(seenJapanese, 0);
  EXPECT_GT(seenEnglish, 0);
  catalogue.SetLanguage(before);
}

}  // namespace
}  // namespace sorvane
