#pragma once
// Writing a whole file so that it is either complete or absent: the bytes go to a fresh
// temporary file in the target's folder, are flushed to the disk and then renamed over the
// target. An old file of that name (even a read-only one) is replaced; on any failure the
// temporary file is removed and the old file stays as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace sorvane {

// readOnly: take every write permission away from the new file before it is put in place
// (key files are kept read-only). Returns false when the file could not be written.
bool WriteFileReplacing(const std::filesystem::path& path, const uint8_t* data, size_t size, bool readOnly);

}  // namespace sorvane
