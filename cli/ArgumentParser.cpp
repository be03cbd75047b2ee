/*
 * Splits one command's arguments into positional arguments, flags and option values, checked
 * against the names declared beforehand with Option. Parse clears and rebuilds all three
 * collections on each call, so the accessors report only the last parse. ParseOptionsOnly is Parse
 * plus the refusal of positional arguments.
 */
#include "cli/ArgumentParser.h"

#include "texts/Catalogue.h"

namespace sorvane::cli {

CArgumentParser& CArgumentParser::Option(const std::string& name, bool takesValue) {
  declared_[name] = takesValue;
  return *this;
}

bool CArgumentParser::Parse(const std::vector<std::string>& args, std::string& error) {
  positional_.clear();
  flags_.clear();
  values_.clear();
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is positional, as is everything after "--". An argument like "-x" goes to the
    // lookup and is refused unless it was declared.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The name keeps its dashes and loses any "=VALUE", so a flag given as "--force=1" is refused
    // as unknown.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto it = declared_.find(name);
    if (it == declared_.end()) {
      error = TrFormat(TextId::CliUnknownOption, arg.c_str());
      return false;
    }
    if (!it->second) {
      if (equals != std::string::npos) {
        error = TrFormat(TextId::CliUnknownOption, arg.c_str());
        return false;
      }
      flags_.insert(name);
      continue;
    }
    // Values accumulate: {"--to","A","--to=B"} gives {"A","B"}. The next argument is taken as a
    // value even when it starts with "-".
    if (equals != std::string::npos) {
      values_[name].push_back(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      values_[name].push_back(args[++i]);
    } else {
      error = TrFormat(TextId::CliOptionNeedsValue, name.c_str());
      return false;
    }
  }
  return true;
}

bool CArgumentParser::Has(const std::string& name) const {
  return flags_.count(name) != 0 || values_.count(name) != 0;
}

std::string CArgumentParser::Value(const std::string& name, const std::string& fallback) const {
  const auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second.back();
}

std::vector<std::string> CArgumentParser::Values(const std::string& name) const {
  const auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

bool CArgumentParser::ParseOptionsOnly(const std::vector<std::string>& args, std::string& error) {
  if (!Parse(args, error)) return false;
  if (positional_.empty()) return true;
  error = TrFormat(TextId::CliUnexpectedArgument, positional_[0].c_str());
  return false;
}

}  // namespace sorvane::cli
