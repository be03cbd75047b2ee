#pragma once
// The service's web pages for a registered key: "d/?" (registration page) and "m/?" (the
// user's page). They are opened in the browser, not requested by the program; the QR code
// window shows the same URLs.

#include <ctime>
#include <filesystem>
#include <string>

namespace sorvane {

// Which page: 1 selects "m/?", anything else "d/?".
constexpr int kServicePageMine = 1;
constexpr int kServicePageRegister = 0;

// base + page + "pk=" modulus + "&ma=" mail + "&nm=" Base64(name) + "&gt=" time + "&op=1&pt=0".
// mailAddress goes in as given (the caller decides whether it is URL-encoded). The name is
// converted to code page 932 before Base64 (the service's text encoding) and the Base64 text
// carries a line break after every 76 characters.
std::string BuildServicePageUrl(const std::string& baseUrl, int page,
                                const std::string& modulusText, const std::string& mailAddress,
                                const std::string& displayName, long creationTime);

// The page URL for the user's own key as the application settings hold it: the modulus from
// the public-key file, the mail address URL-encoded, the key file's creation time. An
// unreadable key file gives an empty key text, as the page then asks for it.
std::string BuildServicePageUrlFromSettings(const std::string& baseUrl, int page,
                                            const std::filesystem::path& publicKeyFile,
                                            const std::string& mailAddress,
                                            const std::string& displayName);

// Seconds since 1970 at which the file was created (its birth time where the file system keeps
// one, else its last modification); 0 when the file cannot be examined.
long KeyFileCreationTime(const std::filesystem::path& file);

// Opens the URL in the browser (UrlOpener.h); true when the opener accepted it.
bool OpenServicePage(const std::string& url);

}  // namespace sorvane
