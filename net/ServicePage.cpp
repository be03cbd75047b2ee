/*
 * Builds the query URLs of the service's key pages and opens them through the replaceable URL
 * opener. BuildServicePageUrlFromSettings gathers the inputs from disk: the modulus text from the
 * public-key file and a time from the file's metadata. It URL-encodes the mail address and passes
 * everything to BuildServicePageUrl, which appends the query keys in a fixed order.
 */
#include "net/ServicePage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "net/Base64.h"
#include "net/KeyHexText.h"
#include "net/UrlEncode.h"
#include "net/UrlOpener.h"
#include "platform/CodePage932.h"

namespace sorvane {

std::string BuildServicePageUrl(const std::string& baseUrl, int page,
                                const std::string& modulusText, const std::string& mailAddress,
                                const std::string& displayName, long creationTime) {
  // 32 bytes hold any decimal long: at most 20 characters with the sign, plus the terminator.
  char time[32];
  std::snprintf(time, sizeof time, "%ld", creationTime);
  std::string url = baseUrl;
  url += page == kServicePageMine ? "m/?" : "d/?";
  url += "pk=" + modulusText;
  url += "&ma=" + mailAddress;
  url += "&nm=" + Base64EncodeLines76(Utf8ToCp932(displayName));
  url += "&gt=";
  url += time;
  url += "&op=1";
  url += "&pt=0";
  return url;
}

std::string BuildServicePageUrlFromSettings(const std::string& baseUrl, int page,
                                            const std::filesystem::path& publicKeyFile,
                                            const std::string& mailAddress,
                                            const std::string& displayName) {
  CKeyHexText key;
  // Whatever ReadPublicKey reports is not checked here; the URL is built from ModulusText as it
  // stands.
  key.ReadPublicKey(publicKeyFile);
  return BuildServicePageUrl(baseUrl, page, key.ModulusText(), UrlEncode(mailAddress), displayName,
                             KeyFileCreationTime(publicKeyFile));
}

long KeyFileCreationTime(const std::filesystem::path& file) {
  // statx asks for both times at once, and stx_mask reports which ones the file system actually
  // filled.
  struct statx info {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return 0;
  // The birth time is used only when the mask says it was filled; a file system that keeps only
  // the modification time yields that instead.
  if ((info.stx_mask & STATX_BTIME) != 0) return static_cast<long>(info.stx_btime.tv_sec);
  if ((info.stx_mask & STATX_MTIME) != 0) return static_cast<long>(info.stx_mtime.tv_sec);
  return 0;
}

bool OpenServicePage(const std::string& url) { return OpenUrl(url); }

}  // namespace sorvane
