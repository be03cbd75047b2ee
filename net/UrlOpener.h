#pragma once
// Opening a page in the user's browser ("xdg-open URL"). Tests put their own function in its
// place so that no browser starts.

#include <functional>
#include <string>

namespace sorvane {

using UrlOpenFunction = std::function<bool(const std::string& url)>;

// true when the opener accepted the URL.
bool OpenUrl(const std::string& url);

// Replaces the opener and returns the previous one; an empty function restores xdg-open.
UrlOpenFunction SetUrlOpener(UrlOpenFunction opener);

}  // namespace sorvane
