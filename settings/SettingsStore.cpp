/*
 * Converts between Settings and the bytes of "Values.dat". Parse walks kKeys and reads each member
 * through its member pointer, using the rule of the key's Kind. Merge walks kSaveOrder, looks each
 * name up in kKeys and writes it into the existing document. Texts pair the code page 932 key with
 * its ".UTF8" companion. Load, Save and SaveMiniWindowPosition wrap this with whole-file reading
 * and atomic replacement.
 */
#include "settings/SettingsStore.h"

#include <cstdlib>
#include <limits>

#include "platform/CodePage932.h"
#include "settings/AtomicFile.h"
#include "settings/IniDocument.h"

namespace sorvane {
namespace {

enum class Kind {
  Text,        // text as it is
  Number,      // profile integer: a missing or empty value gives the default
  NumberText,  // a number kept as text and converted like atoi: missing or empty gives 0
};

// Exactly one member pointer is set: text for Text, number for Number and NumberText. The two
// names differ only for "KeyPairRoot", which is read in any case but written as "keyPairRoot".
struct Key {
  const char* readName;   // as read (any case matches)
  const char* writeName;  // as written
  Kind kind;
  std::string Settings::*text;
  int64_t Settings::*number;
};

#define TEXT_KEY(name, member) \
  { name, name, Kind::Text, &Settings::member, nullptr }
#define NUMBER_KEY(name, member) \
  { name, name, Kind::Number, nullptr, &Settings::member }

// Every key, in the order the loader reads them.
const Key kKeys[] = {
    TEXT_KEY("DestPath1", destPath1),
    TEXT_KEY("DestPath2", destPath2),
    NUMBER_KEY("DeleteCheck1", deleteCheck1),
    NUMBER_KEY("DeleteCheck2", deleteCheck2),
    {"KeyPairRoot", "keyPairRoot", Kind::Text, &Settings::keyPairRoot, nullptr},
    TEXT_KEY("PublicKeyName", publicKeyName),
    TEXT_KEY("PrivateKeyName", privateKeyName),
    TEXT_KEY("MemberFileName", memberFileName),
    NUMBER_KEY("LimitCheck", limitCheck),
    NUMBER_KEY("ZQFSnedMailCheck", zqfSnedMailCheck),
    TEXT_KEY("MailCommand", mailCommand),
    NUMBER_KEY("MailDraftOnly", mailDraftOnly),
    NUMBER_KEY("EncAndDec", encAndDec),
    NUMBER_KEY("StopDlg", stopDlg),
    {"LimitUnit", "LimitUnit", Kind::NumberText, nullptr, &Settings::limitUnit},
    NUMBER_KEY("NoUseContextMenu", noUseContextMenu),
    NUMBER_KEY("UseSmallMenu", useSmallMenu),
    NUMBER_KEY("SmallMenuTopmost", smallMenuTopmost),
    NUMBER_KEY("SmallMenuPosition", smallMenuPosition),
    NUMBER_KEY("DDSelfEncrypt", ddSelfEncrypt),
    NUMBER_KEY("SmallMenuPositionX", smallMenuPositionX),
    NUMBER_KEY("SmallMenuPositionY", smallMenuPositionY),
    TEXT_KEY("LanguageSel", languageSel),
    NUMBER_KEY("ZqfKeep", zqfKeep),
    NUMBER_KEY("InquireUSB", inquireUSB),
    NUMBER_KEY("FirstStart", firstStart),
    NUMBER_KEY("UseTimer", useTimer),
    NUMBER_KEY("TimeForTimer", timeForTimer),
    NUMBER_KEY("AutoEncComplusion", autoEncComplusion),
    TEXT_KEY("InstallationId", installationId),
};

#undef TEXT_KEY
#undef NUMBER_KEY

// The keys the writer owns, in the order it writes them ("NoUseContextMenu" is not among them).
const char* const kSaveOrder[] = {
    "MemberFileName",
    "DestPath1",
    "DestPath2",
    "DeleteCheck1",
    "DeleteCheck2",
    "LimitCheck",
    "ZQFSnedMailCheck",
    "MailCommand",
    "MailDraftOnly",
    "LimitUnit",
    "LanguageSel",
    "UseSmallMenu",
    "SmallMenuTopmost",
    "SmallMenuPosition",
    "DDSelfEncrypt",
    "SmallMenuPositionX",
    "SmallMenuPositionY",
    "FirstStart",
    "StopDlg",
    "EncAndDec",
    "ZqfKeep",
    "InquireUSB",
    "PublicKeyName",
    "PrivateKeyName",
    "KeyPairRoot",
    "UseTimer",
    "TimeForTimer",
    "AutoEncComplusion",
    "InstallationId",
};

// Matches readName by exact spelling, unlike the case-blind file lookup, so every kSaveOrder entry
// must match a kKeys readName letter for letter.
const Key& FindKey(const char* readName) {
  for (const Key& key : kKeys) {
    if (std::string(key.readName) == readName) return key;
  }
  // The tables above are fixed; a name missing from kKeys is a programming error.
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading optional sign and decimal digits, like the C library's conversion; saturates at the
// 64-bit limits; text without digits gives 0.
int64_t ParseInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that the most negative value fits.
  const int64_t min = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const int digit = text[i] - '0';
    // Checks, before multiplying, whether value * 10 - digit would fall below the minimum.
    // Truncating division makes the bound exact: at -922337203685477580, digit 8 still fits and
    // gives the minimum, but digit 9 sets overflow. Digits after that are consumed but change
    // nothing.
    if (value < (min + digit) / 10) {
      overflow = true;
    } else {
      value = value * 10 - digit;
    }
  }
  if (overflow) return negative ? min : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // The positive text "9223372036854775808" reaches exactly the minimum, which cannot be negated,
  // so it saturates to the maximum.
  return value == min ? std::numeric_limits<int64_t>::max() : -value;
}

// The code page 932 form of a text, with line breaks and NULs (which a line cannot hold)
// replaced by '?'.
std::string Cp932Form(const std::string& utf8) {
  std::string clean = utf8;
  for (char& c : clean) {
    // Because of this replacement, a text holding a line break never converts back equal to
    // itself, so WriteText also stores its ".UTF8" form.
    if (c == '\r' || c == '\n' || c == '\0') c = '?';
  }
  return Utf8ToCp932(clean);
}

std::string PercentEncode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Only printable ASCII other than '%' and '"' passes unchanged. Spaces, control bytes, quotes
    // and every byte of a multibyte character become %XX, so "a b" becomes "a%20b". The result
    // needs no quoting and loses nothing to trimming on reading.
    if (c > 0x20 && c < 0x7F && c != '%' && c != '"') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool PercentDecode(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two more characters after it. A cut-off escape such as "ab%4" fails the whole
    // decode, and ReadText then treats the companion as absent.
    if (i + 2 >= text.size()) return false;
    const int hi = HexValue(text[i + 1]);
    const int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string ReadText(const IniDocument& doc, const Key& key) {
  // A missing plain key gives an empty text, not the member initialiser, even when a companion
  // exists.
  const auto raw = doc.Get(SettingsStore::kSection, key.readName);
  if (!raw) return std::string();
  const auto full =
      doc.Get(SettingsStore::kSection, std::string(key.readName) + SettingsStore::kUtf8Suffix);
  std::string decoded;
  // For example, "a\nb" is stored as "a?b" with the companion "a%0Ab". The decoded text's form
  // "a?b" matches, so "a\nb" is returned. Once the plain key is edited, the forms differ and the
  // plain value is used.
  if (full && PercentDecode(*full, decoded) && Cp932Form(decoded) == *raw) return decoded;
  return Cp932ToUtf8(*raw);
}

void WriteText(IniDocument& doc, const Key& key, const std::string& utf8) {
  const std::string cp932 = Cp932Form(utf8);
  doc.Set(SettingsStore::kSection, key.writeName, cp932);
  const std::string fullKey = std::string(key.writeName) + SettingsStore::kUtf8Suffix;
  // When code page 932 holds the text exactly, a companion left by an earlier save is removed.
  if (Cp932ToUtf8(cp932) == utf8) {
    doc.Remove(SettingsStore::kSection, fullKey);
  } else {
    doc.Set(SettingsStore::kSection, fullKey, PercentEncode(utf8));
  }
}

void WriteKey(IniDocument& doc, const Key& key, const Settings& settings) {
  if (key.kind == Kind::Text) {
    WriteText(doc, key, settings.*key.text);
  } else {
    // NumberText keys are rewritten as plain decimal too.
    doc.Set(SettingsStore::kSection, key.writeName, std::to_string(settings.*key.number));
  }
}

}  // namespace

Settings SettingsStore::Parse(const std::string& bytes) {
  const IniDocument doc(bytes);
  Settings settings;
  for (const Key& key : kKeys) {
    switch (key.kind) {
      case Kind::Text:
        settings.*key.text = ReadText(doc, key);
        break;
      case Kind::Number: {
        const auto raw = doc.Get(kSection, key.readName);
        // An empty value keeps the initialiser, so "UseSmallMenu=" stays 1. A value without
        // digits, such as "x", gives 0.
        if (raw && !raw->empty()) settings.*key.number = ParseInteger(*raw);
        break;
      }
      case Kind::NumberText: {
        const auto raw = doc.Get(kSection, key.readName);
        settings.*key.number = raw ? ParseInteger(*raw) : 0;
        break;
      }
    }
  }
  // A missing or empty "LanguageSel" was read as empty, so the default is restored here.
  if (settings.languageSel.empty()) settings.languageSel = "JP";
  return settings;
}

std::string SettingsStore::Merge(const std::string& existingBytes, const Settings& settings) {
  IniDocument doc(existingBytes);
  // Set appends each missing key after the section's last key, so missing keys end up in this
  // order.
  for (const char* name : kSaveOrder) WriteKey(doc, FindKey(name), settings);
  return doc.Serialize();
}

bool SettingsStore::Load(const std::filesystem::path& file) {
  std::string bytes;
  const ReadStatus status = ReadWholeFile(file, kMaxFileSize, bytes);
  // Only a read reported as Ok is parsed. Every other status starts from the defaults, and only
  // Failed makes Load return false.
  values_ = status == ReadStatus::Ok ? Parse(bytes) : Settings();
  // The defaults hold an empty identifier, so a fresh start always gets a new one and the flag.
  installationIdCreated_ = EnsureInstallationId(values_);
  return status != ReadStatus::Failed;
}

bool SettingsStore::Save(const std::filesystem::path& file) const {
  std::string bytes;
  // Re-reading the file at save time keeps edits made since Load everywhere outside the owned
  // keys.
  if (ReadWholeFile(file, kMaxFileSize, bytes) == ReadStatus::Failed) return false;
  return ReplaceFileAtomically(file, Merge(bytes, values_));
}

bool SettingsStore::SaveMiniWindowPosition(const std::filesystem::path& file, int64_t left,
                                           int64_t top) {
  std::string bytes;
  if (ReadWholeFile(file, kMaxFileSize, bytes) == ReadStatus::Failed) return false;
  IniDocument doc(bytes);
  // Being static, this leaves every store's in-memory values as they are.
  doc.Set(kSection, "SmallMenuPositionX", std::to_string(left));
  doc.Set(kSection, "SmallMenuPositionY", std::to_string(top));
  return ReplaceFileAtomically(file, doc.Serialize());
}

}  // namespace sorvane
