#pragma once
// Writing a whole file through a temporary file in the same folder that is renamed into
// place, so that a reader never sees a half-written file and a failure leaves the old file.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace sorvane {

// Writes size bytes to target (replacing it). The new file is readable by its owner only;
// readOnly also leaves out the owner's write permission, as key files are kept. false when anything
// fails; then target is unchanged and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& target, const uint8_t* data, size_t size,
                         bool readOnly);

}  // namespace sorvane
