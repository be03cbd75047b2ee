#pragma once
// The message catalogue: every text the user sees, in Japanese and English. Texts are declared
// once, with both languages, in the .def files of texts/ (one per subsystem) as
//   SORVANE_TEXT(Name, "日本語", "English")
// and addressed in code as TextId::Name. Texts with placeholders are printf-style formats.
//
// The texts are static tables; the only state is the current language, held atomically, so a
// user-interface thread may switch the language while a job on another thread looks up or
// formats texts. A text looked up during a switch comes out whole in one language or the other.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane {

enum class TextId : uint16_t {
#define SORVANE_TEXT(name, ja, en) name,
#include "texts/catalogue/AllTexts.inc"
#undef SORVANE_TEXT
  kCount
};

enum class Language { Japanese, English };

class Catalogue {
 public:
  Language CurrentLanguage() const { return language_.load(std::memory_order_relaxed); }
  void SetLanguage(Language language) { language_.store(language, std::memory_order_relaxed); }
  // "JP" selects Japanese, "EN" English; anything else leaves the language unchanged and
  // returns false.
  bool SetLanguageSetting(const std::string& value);
  std::string LanguageSetting() const {
    return CurrentLanguage() == Language::Japanese ? "JP" : "EN";
  }

  const char* Text(TextId id) const;
  const char* Text(TextId id, Language language) const;
  // printf-style formatting of a catalogue format string.
  std::string Format(TextId id, ...) const;
  // The slot name of a text, for diagnostics and tests.
  static const char* Name(TextId id);
  static constexpr size_t Count() { return static_cast<size_t>(TextId::kCount); }

 private:
  // Relaxed order suffices: the texts never change, so no other data is published with it.
  std::atomic<Language> language_{Language::Japanese};
};

// The application-wide catalogue.
Catalogue& TheCatalogue();
// Shorthands on the application-wide catalogue.
inline const char* Tr(TextId id) { return TheCatalogue().Text(id); }
std::string TrFormat(TextId id, ...);

}  // namespace sorvane
