#pragma once
// Texts in container records: code page 932 bytes in fixed-width, zero-padded fields. The
// program works in UTF-8; these helpers convert at the field boundary and never split a
// double-byte character when a text has to be cut.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvane {

// The longest prefix of a code page 932 text that fits in maxBytes without cutting a
// double-byte character in half.
std::string CutCp932(const std::string& cp932, size_t maxBytes);

// Writes a UTF-8 text as a zero-terminated code page 932 text into a field of width bytes,
// cut so that at least one zero byte follows, and zero-pads the rest.
void StoreFixedText(uint8_t* field, size_t width, const std::string& utf8);

// Reads a field of width bytes: the bytes up to the first zero (or all of them when there is
// none), converted to UTF-8.
std::string LoadFixedText(const uint8_t* field, size_t width);

// The name-and-address record shared by the sender block and the addressee table: name in a
// 20-byte field, e-mail address in the following 60-byte field.
struct NameMailRecord {
  static constexpr size_t kSize = 80;
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kNameSize = 20;
  static constexpr size_t kMailOffset = 20;
  static constexpr size_t kMailSize = 60;
  static_assert(kNameOffset + kNameSize == kMailOffset, "mail follows the name");
  static_assert(kMailOffset + kMailSize == kSize, "the record is 80 bytes");

  static void Store(uint8_t* record, const std::string& nameUtf8, const std::string& mailUtf8);
  static std::string LoadName(const uint8_t* record);
  static std::string LoadMail(const uint8_t* record);
};

// The plaintext file name as stored in a slot: code page 932 in a 76-byte field. A name that
// does not fit keeps its extension and loses the end of its base name; a name that fills the
// field exactly has no terminating zero.
inline constexpr size_t kStoredFileNameSize = 76;
void StoreSlotFileName(uint8_t* field, const std::string& utf8Name);

// The stored file name of a slot as a safe single file name: bounded to the field, converted to
// UTF-8 and reduced to its last path component, so that a crafted name can never point outside
// the destination folder. nullopt when nothing usable is left (empty, "." or "..").
std::optional<std::string> LoadSlotFileName(const uint8_t* field);

}  // namespace sorvane
