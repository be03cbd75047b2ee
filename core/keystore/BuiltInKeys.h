#pragma once
// The eight public keys built into the program (resources of type "VPUB", numbers 339 to
// 346), each a 152-byte public key file. 343 is the maker's support key, which the program
// writes into the application folder as "quillmark_cl.vpub"; the encryption and backup code
// say what the others are for. The fixed values mixed into identity digests and key tags are
// in core/keystore/FixedValues.h.
//
// A built-in key can be replaced for the running process (tests, or a test installation
// configured to use the test-only maker key, whose private half they hold).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvane {

constexpr int kFirstBuiltInKeyId = 339;
constexpr int kLastBuiltInKeyId = 346;
constexpr int kMakerSupportKeyId = 343;

// The public key file of built-in key id (or its replacement); empty for an unknown id.
std::vector<uint8_t> BuiltInPublicKeyFile(int id);

// Replaces built-in key id for this process with a well-formed 152-byte public key file.
// False (and nothing replaced) for an unknown id or a file of another form.
bool SetBuiltInKeyOverride(int id, const std::vector<uint8_t>& publicKeyFile);
// The same from a public key file on disk.
bool LoadBuiltInKeyOverride(int id, const std::filesystem::path& publicKeyFile);
void ClearBuiltInKeyOverrides();

// Writes the maker's support key (343, or its replacement) as "quillmark_cl.vpub" into
// folder, replacing an older copy, and marks it read-only. False with the system's reason in
// error when it cannot be written. Returns the file's path in written.
bool WriteMakerKeyFile(const std::filesystem::path& folder,
                       std::filesystem::path* written = nullptr, std::string* error = nullptr);

}  // namespace sorvane
