#pragma once
// The service's query-value encoding: letters and digits stay, white space becomes "+",
// every other byte (0x80 and above included) becomes "%" and two upper-case hex digits.

#include <string>

namespace sorvane {

std::string UrlEncode(const std::string& text);

}  // namespace sorvane
