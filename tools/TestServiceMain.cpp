// sorvane-test-service: the stand-in key service as a program, for demonstrations and for
// tests that want it in a separate process. Prints its base URL on the first line of
// standard output, then serves until "/admin/?op=quit", SIGINT/SIGTERM or --max-seconds.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "net/KeyHexText.h"
#include "tools/TestService.h"

namespace {

using sorvane::tools::CTestService;
using sorvane::tools::Misbehaviour;
using sorvane::tools::TestAccount;

// Printed to standard error, both for --help and after a bad argument.
void Usage() {
  std::fputs(
      "usage: sorvane-test-service [options]\n"
      "  --port N               listen on 127.0.0.1:N (default: a free port)\n"
      "  --account MAIL:PASS    add an account (repeatable)\n"
      "  --pubkey MAIL=FILE     register the key of a .vpub/.vpri file for MAIL\n"
      "  --server-key MAIL=FILE give MAIL a server-generated key (a 648-byte .vpri file)\n"
      "  --status N             answer every request with HTTP status N\n"
      "  --hold-ms N            hold every reply N ms (at most 30000)\n"
      "  --trailing-newline     end every reply with a line break\n"
      "  --pad N                append N bytes to every reply\n"
      "  --max-seconds N        end by itself after N seconds (default: 0, never)\n"
      "Per request the same misbehaviour can be chosen with a path prefix, e.g.\n"
      "  http://127.0.0.1:PORT/_/status=404/  (see tools/TestService.h)\n",
      stderr);
}

// Splits at the first separator, so a password or path may itself contain it; fails when the
// separator is missing or comes first, while an empty right side is allowed. Example: "a@b:x:y"
// gives "a@b" and "x:y".
bool SplitAt(const std::string& text, char sep, std::string* left, std::string* right) {
  const size_t at = text.find(sep);
  if (at == std::string::npos || at == 0) return false;
  *left = text.substr(0, at);
  *right = text.substr(at + 1);
  return true;
}

// Accepts only a whole non-negative decimal number and exits with status 2 otherwise; "5s" or "-1"
// are rejected before any service starts.
long Number(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0) {
    std::fprintf(stderr, "not a number: %s\n", text);
    std::exit(2);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  CTestService service;
  Misbehaviour misbehaviour;
  long port = 0;
  long maxSeconds = 0;
  std::vector<TestAccount> accounts;
  // Looks up an account from an earlier --account, so --pubkey and --server-key must follow the
  // --account for their mail, or the program exits with status 2.
  auto find = [&](const std::string& mail) -> TestAccount* {
    for (TestAccount& a : accounts)
      if (a.mail == mail) return &a;
    std::fprintf(stderr, "no account %s (give --account first)\n", mail.c_str());
    std::exit(2);
  };

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option but the two flags takes a value, so such an option as the last argument ends
    // with the usage text.
    const bool hasValue = i + 1 < argc;
    std::string left, right;
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else if (arg == "--trailing-newline") {
      misbehaviour.trailingLineBreak = true;
    } else if (!hasValue) {
      Usage();
      return 2;
    } else if (arg == "--port") {
      port = Number(argv[++i]);
      if (port > 65535) {
        std::fputs("port out of range\n", stderr);
        return 2;
      }
    } else if (arg == "--account") {
      if (!SplitAt(argv[++i], ':', &left, &right)) {
        Usage();
        return 2;
      }
      accounts.push_back({left, right, "", {}, "", false});
    } else if (arg == "--pubkey") {
      if (!SplitAt(argv[++i], '=', &left, &right)) {
        Usage();
        return 2;
      }
      sorvane::CKeyHexText key;
      if (key.ReadPublicKey(right) == 0) {
        std::fprintf(stderr, "not a key file: %s\n", right.c_str());
        return 2;
      }
      find(left)->publicKeyHex = key.ModulusText();
    } else if (arg == "--server-key") {
      if (!SplitAt(argv[++i], '=', &left, &right)) {
        Usage();
        return 2;
      }
      // Reading through the stream buffer never sets the stream's end-of-file flag, so the
      // file is judged by whether it opened and by its size alone.
      std::ifstream in(right, std::ios::binary);
      std::vector<uint8_t> bytes;
      if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      // Only the size is checked, exactly 648 bytes; the content is stored as it is and served
      // back through getsrvgenkey.
      if (!in || bytes.size() != 648) {
        std::fprintf(stderr, "not a 648-byte private-key file: %s\n", right.c_str());
        return 2;
      }
      find(left)->serverKeyFile = bytes;
    } else if (arg == "--status") {
      // Reduced modulo 1000, so 1404 becomes 404; 200 leaves the normal statuses in place.
      misbehaviour.status = static_cast<int>(Number(argv[++i]) % 1000);
    } else if (arg == "--hold-ms") {
      // Capped like the per-request hold: 45000 becomes 30000.
      misbehaviour.holdMs = static_cast<int>(std::min(Number(argv[++i]), 30000L));
    } else if (arg == "--pad") {
      misbehaviour.padBytes = static_cast<size_t>(Number(argv[++i]));
    } else if (arg == "--max-seconds") {
      maxSeconds = Number(argv[++i]);
    } else {
      Usage();
      return 2;
    }
  }

  // Signals are taken by this thread only, so that the service threads keep running.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before Start creates threads, which inherit the mask, so SIGINT and SIGTERM stay
  // pending for sigtimedwait below instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Accounts and the default misbehaviour are set before Start, so the first request already sees
  // them.
  for (const TestAccount& a : accounts) service.AddAccount(a);
  service.SetDefaultMisbehaviour(misbehaviour);
  std::string error;
  if (!service.Start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
    return 1;
  }
  // The URL, flushed at once, is what a parent process reads to learn the port.
  std::printf("%s\n", service.BaseUrl().c_str());
  std::fflush(stdout);

  const long limitMs = maxSeconds * 1000;
  long waitedMs = 0;
  for (;;) {
    // Checks in 200 ms steps for a quit request, then for a pending signal taken without waiting,
    // then for the limit. waitedMs counts steps, so --max-seconds 3 ends after 15 of them.
    if (service.WaitForQuit(200)) break;
    timespec none{0, 0};
    if (sigtimedwait(&signals, nullptr, &none) > 0) break;
    waitedMs += 200;
    if (limitMs > 0 && waitedMs >= limitMs) break;
  }
  // Returns only after every open connection has finished.
  service.Stop();
  return 0;
}
