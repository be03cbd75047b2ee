#include "net/ServiceSettings.h"

#include <mutex>

#include "net/HttpClient.h"

namespace sorvane {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex m;
  return m;
}

ServiceSettings& SettingsInForce() {
  static ServiceSettings settings;
  return settings;
}

}  // namespace

bool ServiceSettings::SetBaseUrl(const std::string& url) {
  std::string candidate = url;
  if (candidate.empty()) return false;
  if (candidate.back() != '/') candidate += '/';
  // The templates append "?..." and "api/?..." directly, so the root must carry no query or
  // fragment of its own.
  if (candidate.find_first_of("?#") != std::string::npos) return false;
  if (!CHttpClient::IsPermittedUrl(candidate)) return false;
  baseUrl = candidate;
  return true;
}

bool ServiceSettings::SetInfoPageUrl(const std::string& url) {
  if (!CHttpClient::IsPermittedUrl(url)) return false;
  infoPageUrl = url;
  return true;
}

bool ServiceSettings::SetHelpPageUrl(const std::string& url) {
  // The help page may also be a page installed with the program.
  if (url.compare(0, 7, "file://") != 0 && !CHttpClient::IsPermittedUrl(url)) return false;
  helpPageUrl = url;
  return true;
}

std::string ServiceSettings::DisplayHostName() const {
  if (!hostName.empty()) return hostName;
  return CHttpClient::HostOf(baseUrl);
}

ServiceSettings CurrentServiceSettings() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return SettingsInForce();
}

void SetCurrentServiceSettings(const ServiceSettings& settings) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  SettingsInForce() = settings;
}

}  // namespace sorvane
