#pragma once
// Wiping a file on the user's behalf, telling the user what did not go as asked.

#include <filesystem>

namespace sorvane {

class IUserInterface;

// Wipes path. A failure is reported with the path and the system's cause; a file that was only
// unlinked, because other hard links keep its data, gets a notice that says so. True when the
// file is gone from path.
bool WipeAndReport(IUserInterface& ui, const std::filesystem::path& path);

}  // namespace sorvane
