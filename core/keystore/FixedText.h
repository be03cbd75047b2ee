#pragma once
// Texts in fixed-width record fields. The program works in UTF-8; records hold code page 932
// bytes, zero-padded. A field may be filled completely, and then it has no terminating zero:
// readers stop at the field's width.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane {

// The code page 932 bytes of text cut to at most maxBytes, never inside a double-byte
// character.
std::string Cp932Prefix(const std::string& cp932, size_t maxBytes);

// Writes the code page 932 form of utf8 into a field of width bytes: at most width bytes are
// copied (cut at a character boundary), the rest of the field is zero.
void StoreTextField(uint8_t* field, size_t width, const std::string& utf8);

// Reads a field of width bytes: the bytes up to the first zero (or the whole field), as UTF-8.
std::string LoadTextField(const uint8_t* field, size_t width);

// Length in bytes of the code page 932 form of utf8.
size_t Cp932Length(const std::string& utf8);

// utf8 after a round trip through code page 932: characters the code page cannot hold are
// replaced, exactly as they will read back from a file.
std::string Cp932RoundTrip(const std::string& utf8);

}  // namespace sorvane
