#pragma once
// Where the online key service lives and how it is named to the user. The settings store owns
// the persistent copy ("Values.dat"); this is the in-memory form with the built-in defaults.

#include <string>

namespace sorvane {

struct ServiceSettings {
  // Root of every request: an https URL ending in "/" (plain http only on the loopback
  // address, for tests and demonstrations).
  std::string baseUrl = "https://ferrolink.example/";
  // The host name shown in connection messages and as the login prompt's caption; empty means
  // the host part of baseUrl.
  std::string hostName;
  // The service's information page (opened from the account question).
  std::string infoPageUrl = "https://ferrolink.example/about/";
  // The program's help page.
  std::string helpPageUrl = "https://ferrolink.example/help/";

  // Accepts an https URL, or an http URL on the loopback address; a missing final "/" is
  // added. Anything else is refused and the old value kept.
  bool SetBaseUrl(const std::string& url);
  void SetHostName(const std::string& name) { hostName = name; }
  bool SetInfoPageUrl(const std::string& url);
  bool SetHelpPageUrl(const std::string& url);

  // hostName, or the host of baseUrl when hostName is empty.
  std::string DisplayHostName() const;
};

// The settings in force for the program. Read when a service job starts; the settings store
// replaces them after loading "Values.dat". Safe to call from any thread.
ServiceSettings CurrentServiceSettings();
void SetCurrentServiceSettings(const ServiceSettings& settings);

}  // namespace sorvane
