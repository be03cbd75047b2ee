#pragma once
// CArgumentParser: the arguments of one command split into positional arguments and options.
// Options are "--name", "--name VALUE" or "--name=VALUE"; "--" ends the options, so that a
// positional argument may start with "-".

#include <map>
#include <set>
#include <string>
#include <vector>

namespace sorvane::cli {

class CArgumentParser {
 public:
  // Declares an option ("--dir"); takesValue for options followed by a value.
  CArgumentParser& Option(const std::string& name, bool takesValue);

  // Splits args. False with a catalogue message in error for an unknown option or a missing
  // value.
  bool Parse(const std::vector<std::string>& args, std::string& error);
  // Parse for commands that take options only: an argument that is not an option is refused
  // too, with "unexpected argument" in error.
  bool ParseOptionsOnly(const std::vector<std::string>& args, std::string& error);

  const std::vector<std::string>& Positional() const { return positional_; }
  bool Has(const std::string& name) const;
  // The value of an option that takes one (the last one given), or fallback.
  std::string Value(const std::string& name, const std::string& fallback = std::string()) const;
  // Every value given to an option that may be repeated ("--to A --to B"), in order.
  std::vector<std::string> Values(const std::string& name) const;

 private:
  std::map<std::string, bool> declared_;  // name -> takes a value
  std::vector<std::string> positional_;
  std::set<std::string> flags_;
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace sorvane::cli
