#pragma once
// The creator token of a slot (offset 176): four bytes of a SHA-512 digest over values of the
// computer that made the container. No reader interprets it; it only lets the maker tell two
// computers' containers apart. The only machine value used is the host name, so the token
// says nothing more about the computer than that.

#include <cstdint>
#include <string>

namespace sorvane {

// The token of the computer the program runs on.
uint32_t CreatorToken();
// The token for a given host name: SHA-512 over a 256-byte zero-filled buffer that starts with
// the name (cut to 255 bytes); the first four digest bytes, little-endian.
uint32_t CreatorTokenFor(const std::string& hostName);

}  // namespace sorvane
