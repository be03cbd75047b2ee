#pragma once
// Reads QR symbols back with zbar's command-line reader (an independent decoder), so the
// encoder is checked against a real reader rather than against itself.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qr/QrCode.h"

namespace sorvane::test {

// Whether zbarimg can be run.
bool ZbarAvailable();

// What zbarimg reads from an image file, as raw bytes; nullopt when it finds no symbol.
std::optional<std::string> ZbarDecodeFile(const std::filesystem::path& image);

// Writes the symbol as a grey-scale image (quiet zone of 4 modules, `scale` pixels per module)
// and returns what zbarimg decoded, with its output charset set to raw bytes; nullopt when
// zbarimg found no symbol.
std::optional<std::string> ZbarDecode(const CQrCode& code, int scale = 3);
// The same with the listed modules (column, row) inverted first, to make the reader depend on
// what is left.
std::optional<std::string> ZbarDecode(const CQrCode& code, int scale,
                                      const std::vector<std::pair<int, int>>& inverted);

}  // namespace sorvane::test
