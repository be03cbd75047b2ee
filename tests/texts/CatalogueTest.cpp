/*
 * Checks the text catalogue as a whole: every entry is filled and valid UTF-8 in both languages,
 * English texts hold no Japanese script, both languages take the same printf arguments, switching
 * language by setting string works, formatting uses the current language, and the first English
 * entries come in a fixed order. Each loop visits every TextId by casting the indices 0 to
 * Count()-1. DecodeUtf8, IsJapaneseCharacter and Conversions are local helpers; only Conversions
 * has a test of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "texts/Catalogue.h"

namespace sorvane {
namespace {

// The loops treat TextId values as running from 0 without gaps up to Count()-1.
TextId IdAt(size_t i) { return static_cast<TextId>(i); }

// Decodes UTF-8 into code points; false for a malformed sequence.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    uint32_t cp = 0;
    // The lead byte gives the sequence length and its payload bits. Leads 0xC0 and 0xC1 are
    // rejected at once because they can only start overlong two-byte forms. Leads above 0xF4 are
    // rejected because they would exceed U+10FFFF.
    if (c < 0x80) {
      n = 1, cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      n = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      n = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is malformed.
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each continuation byte adds 6 bits: E3 81 82 gives ((0x3 << 6 | 0x01) << 6) | 0x02 =
      // 0x3042.
      cp = (cp << 6) | (t & 0x3F);
    }
    // The smallest code point each length may encode, indexed by n from 1 to 4, rejects overlong
    // forms. For example, E0 80 80 decodes to 0, which is below 0x800. Code points above U+10FFFF
    // and UTF-16 surrogates are rejected too.
    const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += n;
  }
  return true;
}

// Characters of Japanese script and the full-width forms that come with it.
bool IsJapaneseCharacter(uint32_t cp) {
  // The full-width range also covers full-width Latin letters and punctuation, so a full-width
  // comma in an English text fails the English test.
  return (cp >= 0x3000 && cp <= 0x303F)        // CJK symbols and punctuation (、。「」〜)
         || (cp >= 0x3040 && cp <= 0x30FF)     // hiragana, katakana
         || (cp >= 0x31F0 && cp <= 0x31FF)     // katakana phonetic extensions
         || (cp >= 0x3400 && cp <= 0x4DBF)     // CJK extension A
         || (cp >= 0x4E00 && cp <= 0x9FFF)     // CJK unified ideographs
         || (cp >= 0xF900 && cp <= 0xFAFF)     // CJK compatibility ideographs
         || (cp >= 0xFF00 && cp <= 0xFFEF)     // full-width and half-width forms
         || (cp >= 0x20000 && cp <= 0x3FFFF);  // CJK extensions B and later
}

// The printf conversions of a format, in order, each reduced to what decides the argument
// it takes: '*' for a width or precision taken from the arguments, else the length modifier
// and the conversion letter. "%%" takes nothing. A '%' that starts no valid conversion gives
// "?", so that a stray '%' must at least match in both languages.
std::vector<std::string> Conversions(const std::string& format) {
  std::vector<std::string> out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    // "%%" is a literal percent sign; both characters are skipped and nothing is recorded.
    if (j < format.size() && format[j] == '%') {
      i = j;
      continue;
    }
    while (j < format.size() && std::string("-+ #0'").find(format[j]) != std::string::npos) ++j;
    // Reads one width or precision. A '*' is recorded because it consumes an argument, while
    // digits are only skipped.
    auto number = [&]() {
      if (j < format.size() && format[j] == '*') {
        out.push_back("*");
        ++j;
        return;
      }
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
    };
    number();
    if (j < format.size() && format[j] == '.') {
      ++j;
      number();
    }
    std::string length;
    // Length letters are kept as written, so "%lld" records "lld" and "%ld" records "ld", and
    // these two do not match each other.
    while (j < format.size() && std::string("hlLqjzt").find(format[j]) != std::string::npos) {
      length += format[j++];
    }
    // On a conversion letter, i jumps to it. Otherwise "?" is recorded and i stays, so scanning
    // resumes just after the '%'. "50%!" stops at '!' and "end %" runs out of text, and both give
    // "?".
    if (j < format.size() &&
        std::string("diouxXeEfFgGaAcspn").find(format[j]) != std::string::npos) {
      out.push_back(length + format[j]);
      i = j;
    } else {
      out.push_back("?");
    }
  }
  return out;
}

// Brackets each item for failure messages: {"s", "d"} gives "[s][d]".
std::string Describe(const std::vector<std::string>& list) {
  std::string s;
  for (const auto& item : list) s += "[" + item + "]";
  return s;
}

TEST(Catalogue, EveryTextIsFilledInBothLanguages) {
  const Catalogue catalogue;
  ASSERT_GT(Catalogue::Count(), 0u);
  // SCOPED_TRACE adds the entry's name to every failure in this iteration.
  for (size_t i = 0; i < Catalogue::Count(); ++i) {
    const TextId id = IdAt(i);
    SCOPED_TRACE(Catalogue::Name(id));
    const std::string ja = catalogue.Text(id, Language::Japanese);
    const std::string en = catalogue.Text(id, Language::English);
    EXPECT_FALSE(ja.empty());
    EXPECT_FALSE(en.empty());
    std::vector<uint32_t> ignored;
    EXPECT_TRUE(DecodeUtf8(ja, ignored)) << "Japanese text is not valid UTF-8";
    EXPECT_TRUE(DecodeUtf8(en, ignored)) << "English text is not valid UTF-8";
  }
}

TEST(Catalogue, EnglishTextsHoldNoJapaneseCharacters) {
  const Catalogue catalogue;
  for (size_t i = 0; i < Catalogue::Count(); ++i) {
    const TextId id = IdAt(i);
    const std::string en = catalogue.Text(id, Language::English);
    std::vector<uint32_t> cps;
    // Skipping malformed texts keeps one bad entry from being reported twice.
    if (!DecodeUtf8(en, cps)) continue;  // reported by the test above
    for (uint32_t cp : cps) {
      EXPECT_FALSE(IsJapaneseCharacter(cp))
          << Catalogue::Name(id) << ": U+" << std::hex << cp << " in \"" << en << "\"";
    }
  }
}

TEST(Catalogue, BothLanguagesTakeTheSameFormatArguments) {
  const Catalogue catalogue;
  for (size_t i = 0; i < Catalogue::Count(); ++i) {
    const TextId id = IdAt(i);
    const auto ja = Conversions(catalogue.Text(id, Language::Japanese));
    const auto en = Conversions(catalogue.Text(id, Language::English));
    // Comparing whole lists checks both order and count, so two swapped arguments or an extra '%'
    // fail.
    EXPECT_EQ(ja, en) << Catalogue::Name(id) << ": Japanese " << Describe(ja) << ", English "
                      << Describe(en);
  }
}

TEST(Catalogue, ConversionScannerSeesWhatPrintfSees) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Conversions("no conversions, 100%% sure"), List{});
  // Traced: "%-8.3f" has flag '-', width 8 and precision 3, and gives "f". "%*d" gives "*" then
  // "d", and "%.*s" gives "*" then "s". The final "%%" adds nothing.
  EXPECT_EQ(Conversions("%s: %d of %lld, %-8.3f %*d %.*s %zu %%"),
            (List{"s", "d", "lld", "f", "*", "d", "*", "s", "zu"}));
  EXPECT_EQ(Conversions("50% off"), List{"o"});  // "% o" is a conversion to printf
  EXPECT_EQ(Conversions("50%!"), List{"?"});
  EXPECT_EQ(Conversions("end %"), List{"?"});
}

TEST(Catalogue, SwitchingToEnglishAndBackRestoresEveryJapaneseText) {
  Catalogue catalogue;
  // A new catalogue starts in Japanese.
  EXPECT_EQ(catalogue.CurrentLanguage(), Language::Japanese);  // filled in Japanese first
  std::vector<std::string> japanese;
  // Text with one argument returns the text in the current language.
  for (size_t i = 0; i < Catalogue::Count(); ++i) japanese.push_back(catalogue.Text(IdAt(i)));

  ASSERT_TRUE(catalogue.SetLanguageSetting("EN"));
  EXPECT_EQ(catalogue.LanguageSetting(), "EN");
  for (size_t i = 0; i < Catalogue::Count(); ++i) {
    // EXPECT_STREQ compares the characters, not the pointers.
    EXPECT_STREQ(catalogue.Text(IdAt(i)), catalogue.Text(IdAt(i), Language::English));
  }
  EXPECT_STREQ(catalogue.Text(TextId::MenuEncryption), "&Encryption\tCtrl+E");

  ASSERT_TRUE(catalogue.SetLanguageSetting("JP"));
  EXPECT_EQ(catalogue.LanguageSetting(), "JP");
  for (size_t i = 0; i < Catalogue::Count(); ++i) {
    // Comparing with the stored copies shows that the switch to English left no Japanese text
    // changed.
    EXPECT_EQ(catalogue.Text(IdAt(i)), japanese[i]) << Catalogue::Name(IdAt(i));
  }
}

TEST(Catalogue, LanguageSettingValues) {
  Catalogue catalogue;
  struct Case {
    const char* value;
    bool accepted;
    Language after;  // starting from English
  };
  // Only the exact strings "JP" and "EN" are accepted. A lower-case value, a trailing space, an
  // empty string or any other code is refused and leaves the language as it was.
  const Case cases[] = {
      {"JP", true, Language::Japanese},  {"EN", true, Language::English},
      {"jp", false, Language::English},  {"", false, Language::English},
      {"EN ", false, Language::English}, {"JA", false, Language::English},
  };
  for (const Case& c : cases) {
    // Each case starts from English, so a refused value must leave English in place.
    catalogue.SetLanguage(Language::English);
    EXPECT_EQ(catalogue.SetLanguageSetting(c.value), c.accepted) << c.value;
    EXPECT_EQ(catalogue.CurrentLanguage(), c.after) << c.value;
  }
}

TEST(Catalogue, FormatsWithTheCurrentLanguage) {
  Catalogue catalogue;
  // Format fills the text's printf conversions with the arguments given.
  EXPECT_EQ(catalogue.Format(TextId::OptionIdleMinutes, 5), "5分");
  catalogue.SetLanguage(Language::English);
  EXPECT_EQ(catalogue.Format(TextId::OptionIdleMinutes, 10), "10 min");
  EXPECT_EQ(catalogue.Format(TextId::MailBodyInstallationId, "00FF"), "Installation ID: 00FF");
}

// The English fill opens with the main window's titles, menu and list texts in this order.
TEST(Catalogue, EnglishFillBeginsWithTheMainWindowTextsInOrder) {
  // These English texts must appear in this relative order, though other entries may fall between
  // them.
  const char* const firstEntries[] = {"MiniMenu",
                                      "List of candidates for encryption",
                                      "Selected candidates for encryption",
                                      "Divozo Zizero (Selected files)",
                                      "Setting for Encryption",
                                      "Attach to mail",
                                      "Setting details of Encrypted files",
                                      "Address",
                                      "Select Files for Encryption/Decryption",
                                      "Option",
                                      "Main Menu",
                                      "Select File",
                                      "Select File or Folder",
                                      "&Encryption\tCtrl+E",
                                      "&Decryption\tCtrl+D",
                                      "Settings",
                                      "KeyChain List",
                                      "Create Key",
                                      "Authentication of Public Key",
                                      "E&xit\tCtrl+X",
                                      "Select Key",
                                      "Forward File",
                                      "Show File Logs",
                                      "English",
                                      "Help"};
  const Catalogue catalogue;
  size_t previous = 0;
  bool first = true;
  for (const char* text : firstEntries) {
    // Count() serves as the "not found" marker.
    size_t found = Catalogue::Count();
    // Each search resumes after the previous match, so every text must come later than the one
    // before it. The first flag lets the first search start at index 0.
    for (size_t i = first ? 0 : previous + 1; i < Catalogue::Count(); ++i) {
      if (std::string(catalogue.Text(IdAt(i), Language::English)) == text) {
        found = i;
        break;
      }
    }
    // ASSERT stops at the first text that is missing or out of order, so later texts are not
    // searched past it.
    ASSERT_LT(found, Catalogue::Count()) << "\"" << text << "\" missing or out of order";
    previous = found;
    first = false;
  }
}

}  // namespace
}  // namespace sorvane
