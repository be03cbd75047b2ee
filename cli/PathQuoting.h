#pragma once
// How sorvane-cli prints a path as a result line. A name that a terminal or a script reading
// one path per line could take for something else (a line end, a tab or another control
// character, a byte that is not UTF-8) is printed in the shell's $'...' quoting: \n \t \r \a
// \b \e \f \v \\ \' for those characters, \xHH for any other byte of an ASCII control
// character or a byte that is not part of valid UTF-8, and \uHHHH for a C1 control character.
// A name that itself starts with $' is quoted too, so that every quoted line can be told from a
// plain one. Any other name, Japanese names and spaces included, is printed as it is.

#include <filesystem>
#include <string>

namespace sorvane::cli {

std::string QuotedPath(const std::string& bytes);
std::string QuotedPath(const std::filesystem::path& path);

}  // namespace sorvane::cli
