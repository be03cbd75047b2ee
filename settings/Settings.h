#pragma once
// The user's settings: one member per key of "Values.dat" (section "ZQF"), named after the key.
// Numbers are 64-bit; texts are UTF-8 of any length. The member initialisers are the values a
// missing key gives.

#include <cstdint>
#include <string>

#include "platform/RandomSource.h"

namespace sorvane {

struct Settings {
  std::string destPath1;         // "DestPath1": output folder of the options ("Directory")
  std::string destPath2;         // "DestPath2": the watched folder
  int64_t deleteCheck1 = 0;      // "DeleteCheck1": delete the sources after encryption
  int64_t deleteCheck2 = 0;      // "DeleteCheck2": delete the containers after decryption
  std::string keyPairRoot;       // "KeyPairRoot": folder of the key pairs; empty = app folder
  std::string publicKeyName;     // "PublicKeyName": file name of the own public key
  std::string privateKeyName;    // "PrivateKeyName": file name of the own private key
  std::string memberFileName;    // "MemberFileName": file name of the member list
  int64_t limitCheck = 0;        // "LimitCheck": carried through the options only
  int64_t zqfSnedMailCheck = 0;  // "ZQFSnedMailCheck": carried through the options only
  std::string mailCommand;       // "MailCommand": the mail program's command line, words split
                                 // at spaces; empty = the built-in xdg-email
  int64_t mailDraftOnly = 0;     // "MailDraftOnly": 1 = save mails as .eml drafts, run nothing
  int64_t encAndDec = 0;  // "EncAndDec": decrypt the watched folder at start, encrypt at exit
  int64_t stopDlg = 0;    // "StopDlg": hide the read-only-files notice
  int64_t limitUnit = 0;  // "LimitUnit": a number kept as text; carried through only
  int64_t noUseContextMenu = 0;    // "NoUseContextMenu": read only; never written by the store
  int64_t useSmallMenu = 1;        // "UseSmallMenu": show the mini window
  int64_t smallMenuTopmost = 1;    // "SmallMenuTopmost": mini window above all windows
  int64_t smallMenuPosition = 4;   // "SmallMenuPosition": 1..4 corners, else remembered position
  int64_t ddSelfEncrypt = 0;       // "DDSelfEncrypt": encrypt dropped files for oneself at once
  int64_t smallMenuPositionX = 0;  // "SmallMenuPositionX": remembered left edge
  int64_t smallMenuPositionY = 0;  // "SmallMenuPositionY": remembered top edge
  std::string languageSel = "JP";  // "LanguageSel": "JP" or "EN"
  int64_t zqfKeep = 0;            // "ZqfKeep": keep containers when the watched folder is decrypted
  int64_t inquireUSB = 1;         // "InquireUSB": ask when the key medium is attached
  int64_t firstStart = 1;         // "FirstStart": 1 on a fresh installation
  int64_t useTimer = 1;           // "UseTimer": re-encrypt the watched folder after idle time
  int64_t timeForTimer = 1;       // "TimeForTimer": that idle time, minutes
  int64_t autoEncComplusion = 0;  // "AutoEncComplusion": hide the failed-files notice
  std::string installationId;     // "InstallationId": names this installation (key backup)
};

// A new installation identifier: 32 upper-case hexadecimal digits (128 random bits).
std::string MakeInstallationId(IRandomSource& random);
// True when id can serve as an installation identifier: 1 to 64 characters from A-Z, a-z,
// 0-9, '-' and '_' (it becomes part of file names).
bool IsValidInstallationId(const std::string& id);
// Gives settings a new identifier (from CurrentRandom()) when it has none or an unusable one;
// returns true when it made one (the caller then saves the settings).
bool EnsureInstallationId(Settings& settings);

}  // namespace sorvane
