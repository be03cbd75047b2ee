/*
 * Holds every text as a name with its Japanese and English strings, in one static table built from
 * the same include file that numbers TextId, so an id indexes its own row. Lookups pick the column
 * by language. The formatting calls run the chosen text through vsnprintf twice, once to measure
 * and once to fill.
 */
#include "texts/Catalogue.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace sorvane {
namespace {

struct Entry {
  const char* name;
  const char* ja;
  const char* en;
};

const Entry kEntries[] = {
#define SORVANE_TEXT(name, ja, en) {#name, ja, en},
#include "texts/catalogue/AllTexts.inc"
#undef SORVANE_TEXT
};
// Fails the build if the table and the enum differ in length, which would make the index in Text
// and Name point at the wrong row or past the end.
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == static_cast<size_t>(TextId::kCount),
              "one entry per text id");

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // A null buffer of size zero makes vsnprintf return only the needed length, and working on the
  // copy keeps args usable for the second pass.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // An empty result and a format error both yield an empty string.
  if (n <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace

bool Catalogue::SetLanguageSetting(const std::string& value) {
  if (value == "JP") {
    SetLanguage(Language::Japanese);
    return true;
  }
  if (value == "EN") {
    SetLanguage(Language::English);
    return true;
  }
  return false;
}

const char* Catalogue::Text(TextId id, Language language) const {
  const Entry& e = kEntries[static_cast<size_t>(id)];
  return language == Language::Japanese ? e.ja : e.en;
}

const char* Catalogue::Text(TextId id) const { return Text(id, CurrentLanguage()); }

std::string Catalogue::Format(TextId id, ...) const {
  va_list args;
  va_start(args, id);
  std::string s = VFormat(Text(id), args);
  va_end(args);
  return s;
}

const char* Catalogue::Name(TextId id) { return kEntries[static_cast<size_t>(id)].name; }

Catalogue& TheCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

std::string TrFormat(TextId id, ...) {
  va_list args;
  va_start(args, id);
  std::string s = VFormat(TheCatalogue().Text(id), args);
  va_end(args);
  return s;
}

}  // namespace sorvane
