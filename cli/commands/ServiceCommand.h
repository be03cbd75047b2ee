#pragma once
// service check | status | register | fetch-key | server-keygen | page: the online key
// service from the terminal. Passwords come only from standard input (--password-stdin).

#include <string>
#include <vector>

#include "cli/Command.h"
#include "net/ServiceSettings.h"

namespace sorvane::cli {

class CCliContext;

class CServiceCommand : public ICommand {
 public:
  const char* Name() const override { return "service"; }
  std::string Summary() const override;
  std::string Usage() const override;
  int Run(CCliContext& context, const std::vector<std::string>& args) override;
};

// The service settings of this run: the global --service-url, else $SORVANE_SERVICE_URL, else
// the settings in force; the result is also put in force. false after a usage error (an URL
// that is neither https nor http on the loopback address).
bool ResolveServiceSettings(CCliContext& context, ServiceSettings& settings);

}  // namespace sorvane::cli
