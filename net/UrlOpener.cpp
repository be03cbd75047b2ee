/*
 * Keeps the browser opener in a mutex-guarded static, so tests can replace it while other threads
 * open URLs.
 */
#include "net/UrlOpener.h"

#include <mutex>

#include "net/ChildProcess.h"

namespace sorvane {
namespace {

bool OpenWithXdgOpen(const std::string& url) { return StartDetached({"xdg-open", url}); }

std::mutex& OpenerMutex() {
  static std::mutex m;
  return m;
}

UrlOpenFunction& Opener() {
  static UrlOpenFunction opener = OpenWithXdgOpen;
  return opener;
}

}  // namespace

bool OpenUrl(const std::string& url) {
  UrlOpenFunction opener;
  {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    // The opener is copied under the lock and called after the lock is released. A slow browser
    // start therefore never blocks SetUrlOpener, and a replacement made during the call does not
    // affect it.
    opener = Opener();
  }
  return opener(url);
}

UrlOpenFunction SetUrlOpener(UrlOpenFunction opener) {
  std::lock_guard<std::mutex> lock(OpenerMutex());
  UrlOpenFunction previous = Opener();
  Opener() = opener ? std::move(opener) : UrlOpenFunction(OpenWithXdgOpen);
  return previous;
}

}  // namespace sorvane
