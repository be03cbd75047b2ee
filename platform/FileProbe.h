#pragma once
// Questions the jobs ask the file system about one file: whether another program holds it
// open for writing, whether it lies on a CD-ROM (or DVD) file system, and the read-only
// attribute. On Linux the attribute is the write permission bits: a file is read-only when
// nobody may write it; setting the attribute clears every write bit, clearing it gives the
// owner write permission back.

#include <filesystem>

namespace sorvane {

enum class FileUse {
  Free,        // nobody else holds the file open for writing
  HeldOpen,    // another open file description writes to it
  CannotTell,  // the file system or the permissions do not allow the probe; counts as free
};

// Probes with a read lease (fcntl F_SETLEASE): the kernel grants it only while no one holds the
// file open for writing. The lease is given back at once. The probe needs to own the file (or
// the lease capability) and a file system with leases; otherwise the answer is CannotTell.
FileUse ProbeFileUse(const std::filesystem::path& file);
// True only for HeldOpen.
bool IsHeldOpenByOtherProgram(const std::filesystem::path& file);

// statfs file-system types of optical media.
inline constexpr long kIso9660FileSystem = 0x9660;
inline constexpr long kUdfFileSystem = 0x15013346;

// True when path (a file or folder) lies on an ISO 9660 or UDF file system. False when the
// type cannot be taken.
bool IsOnOpticalMedium(const std::filesystem::path& path);
// The decision itself, for a given statfs type.
bool IsOpticalFileSystemType(long type);

// Read-only attribute. IsReadOnly is false for a file that cannot be examined.
bool IsReadOnly(const std::filesystem::path& file);
bool SetReadOnlyAttribute(const std::filesystem::path& file);
bool ClearReadOnlyAttribute(const std::filesystem::path& file);

// Hidden attribute: a name that starts with ".".
bool IsHiddenName(const std::filesystem::path& file);

}  // namespace sorvane
