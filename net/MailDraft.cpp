/*
 * Builds a mail as a MIME multipart/mixed message and saves it as an .eml file under a new dated
 * name. WriteMailDraft makes the folder, reserves a temporary file with mkstemp and has
 * WriteMessage stream into it. WriteMessage writes the headers, then the body as base64 CRLF text,
 * then each attachment read from disk in chunks. Only a message written in full is hard-linked to
 * its final name; the temporary file is then removed. EncodeHeaderText is also used on its own for
 * the subject.
 */
#include "net/MailDraft.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "net/Base64.h"
#include "platform/Clock.h"
#include "platform/RandomSource.h"

namespace sorvane {
namespace {

constexpr size_t kBase64LineChars = 76;
// Every 3 input bytes become 4 characters, so 76 / 4 * 3 = 57 bytes fill exactly one 76-character
// line, and only a text's last line can be shorter or padded.
constexpr size_t kBase64LineBytes = kBase64LineChars / 4 * 3;  // 57 input bytes per line

bool IsPlainAscii(const std::string& text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Tab and every byte of 0x80 or above count as not plain, so any UTF-8 text takes the encoded
    // path.
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// Length of the UTF-8 sequence that starts with c (1 for a stray continuation byte).
size_t Utf8SequenceLength(unsigned char c) {
  // Thresholds on the lead byte: 0xC3 gives 2 and 0xE3 gives 3; a continuation byte (0x80–0xBF)
  // gives 1, so a scan still moves forward.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// Header texts never carry line breaks of their own.
std::string OneLine(const std::string& text) {
  std::string out;
  // A line break becomes a space rather than being dropped, so the words on either side stay
  // apart; CRLF gives two spaces.
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

std::string Crlf(const std::string& text) {
  std::string out;
  // Leaves room for about one added CR per 16 characters.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // CR followed by LF counts as one break, so "a\r\nb" stays one break; a lone CR or a lone LF
      // also becomes CRLF.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Base64 of a whole text in lines of 76 characters, each ended by CRLF (one empty line for
// an empty text).
std::string Base64Lines(const std::string& bytes) {
  // An empty body still gets one line, so the part has a line after its blank separator line.
  if (bytes.empty()) return "\r\n";
  std::string out;
  // Example: 120 bytes are cut into 57, 57 and 6 bytes, which give lines of 76, 76 and 8
  // characters.
  for (size_t pos = 0; pos < bytes.size(); pos += kBase64LineBytes) {
    out += Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()) + pos,
                        std::min(kBase64LineBytes, bytes.size() - pos));
    out += "\r\n";
  }
  return out;
}

// A file-name parameter: quoted when plain ASCII, else RFC 2231 percent-encoded UTF-8.
std::string NameParameter(const char* name, const std::string& value) {
  if (IsPlainAscii(value)) {
    std::string quoted;
    for (char c : value) {
      // Inside the quoted string, each quote and backslash gets a backslash before it.
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    return std::string(name) + "=\"" + quoted + "\"";
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Only letters, digits, ".", "-" and "_" stay as they are; every other byte, each UTF-8 byte
    // included, becomes %XX, so a space becomes %20.
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '.' || c == '-' || c == '_';
    if (plain) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  // The "*=" form marks an encoded parameter; the language between the two quotes is left empty.
  return std::string(name) + "*=UTF-8''" + encoded;
}

std::string Rfc5322Date(std::time_t now) {
  std::tm local{};
  // tm_gmtoff holds the local offset east of UTC in seconds.
  localtime_r(&now, &local);
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Example: -19800 seconds gives -330 minutes, absOffset 330, and the suffix "-0530".
  const long offset = local.tm_gmtoff / 60;
  const long absOffset = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60);
  return text;
}

std::string AddressList(const MailMessage& message, RecipientClass which) {
  std::string list;
  for (const MailRecipient& r : message.recipients) {
    if (r.recipientClass != which) continue;
    // Each address after the first goes on a continuation line that starts with a space.
    if (!list.empty()) list += ",\r\n ";
    list += OneLine(r.address);
  }
  return list;
}

std::string NewBoundary() {
  uint8_t random[12];
  // 12 random bytes become 24 hex digits after the fixed prefix.
  CurrentRandom().Fill(random, sizeof random);
  static const char kHex[] = "0123456789abcdef";
  // "=_" never occurs in base64 text, so the boundary cannot collide with a part's content.
  std::string boundary = "=_sorvane_";
  for (uint8_t b : random) {
    boundary += kHex[b >> 4];
    boundary += kHex[b & 0x0F];
  }
  return boundary;
}

// Streams one file as base64 lines into out; false when it cannot be read completely. An
// empty file gives one empty line, so that the part's blank line is not taken for the
// line break in front of the next boundary.
bool WriteFileBase64(std::ostream& out, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bool any = false;
  // The chunk is 1024 lines of 57 bytes. Because of that, every full read ends on a line boundary,
  // and only the file's final line can carry base64 padding.
  std::vector<char> chunk(kBase64LineBytes * 1024);
  for (;;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    any = any || got > 0;
    for (size_t pos = 0; pos < got; pos += kBase64LineBytes) {
      out << Base64Encode(reinterpret_cast<const uint8_t*>(chunk.data()) + pos,
                          std::min(kBase64LineBytes, got - pos))
          << "\r\n";
    }
    // A short read means end of file or an error. A file whose size is an exact multiple of the
    // chunk takes one more read, which gets 0 bytes.
    if (got < chunk.size()) break;
  }
  if (!any) out << "\r\n";
  // Succeeds only when the reads reached end of file without a stream error.
  return !in.bad() && in.eof();
}

bool WriteMessage(std::ostream& out, const MailMessage& message) {
  // A fresh boundary is made for each message.
  const std::string boundary = NewBoundary();
  out << "Date: " << Rfc5322Date(CurrentClock().Now()) << "\r\n";
  const std::string to = AddressList(message, RecipientClass::To);
  const std::string cc = AddressList(message, RecipientClass::Cc);
  const std::string bcc = AddressList(message, RecipientClass::Bcc);
  // A list with no addresses leaves its header out.
  if (!to.empty()) out << "To: " << to << "\r\n";
  if (!cc.empty()) out << "Cc: " << cc << "\r\n";
  if (!bcc.empty()) out << "Bcc: " << bcc << "\r\n";
  out << "Subject: " << EncodeHeaderText(message.subject) << "\r\n";
  out << "MIME-Version: 1.0\r\n";
  out << "X-Unsent: 1\r\n";  // mail programs open such a file as a message to be sent
  out << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n";
  // The blank line ends the headers. MIME readers skip the preamble line that follows.
  out << "\r\n";
  out << "This is a multi-part message in MIME format.\r\n";

  out << "--" << boundary << "\r\n";
  out << "Content-Type: text/plain; charset=UTF-8\r\n";
  out << "Content-Transfer-Encoding: base64\r\n\r\n";
  // The body's line breaks become CRLF before base64 encoding, so the decoded text carries CRLF.
  out << Base64Lines(Crlf(message.body));

  for (const std::filesystem::path& file : message.attachments) {
    const std::string name = file.filename().string();
    out << "--" << boundary << "\r\n";
    out << "Content-Type: application/octet-stream; " << NameParameter("name", name) << "\r\n";
    out << "Content-Disposition: attachment; " << NameParameter("filename", name) << "\r\n";
    out << "Content-Transfer-Encoding: base64\r\n\r\n";
    // Stops with the part unfinished; WriteMailDraft then deletes the temporary file.
    if (!WriteFileBase64(out, file)) return false;
  }
  // The closing delimiter ends with "--".
  out << "--" << boundary << "--\r\n";
  out.flush();
  return static_cast<bool>(out);
}

std::string DraftBaseName() {
  // The name has one-second resolution; a draft made in the same second gets a number from
  // WriteMailDraft's loop.
  const SYSTEMTIME t = CurrentClock().LocalNow();
  char name[64];
  std::snprintf(name, sizeof name, "mail-%04u%02u%02u-%02u%02u%02u", unsigned{t.wYear},
                unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond});
  return name;
}

}  // namespace

std::string EncodeHeaderText(const std::string& text) {
  // Plain printable ASCII is returned unchanged.
  if (IsPlainAscii(text)) return text;
  // "=?UTF-8?B?" + base64 + "?=" within 75 characters leaves 63 base64 characters: 45 bytes,
  // cut only between whole UTF-8 characters.
  constexpr size_t kWordBytes = 45;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    // Takes whole UTF-8 sequences while the word stays within kWordBytes. Example: a 100-byte text
    // of 2-byte characters gives words of 44, 44 and 12 bytes, since a 46th byte would pass 45.
    while (end < text.size()) {
      const size_t len = Utf8SequenceLength(static_cast<unsigned char>(text[end]));
      if (end + len - pos > kWordBytes) break;
      // The min keeps a sequence cut short at the end of the text from stepping past its size.
      end += std::min(len, text.size() - end);
    }
    if (end == pos) end = std::min(text.size(), pos + kWordBytes);
    // Each word after the first goes on a continuation line.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64Encode(OneLine(text.substr(pos, end - pos))) + "?=";
    pos = end;
  }
  return out;
}

std::filesystem::path WriteMailDraft(const std::filesystem::path& folder,
                                     const MailMessage& message) {
  std::error_code ec;
  // An empty folder gives an empty path without touching the disk.
  if (folder.empty()) return {};
  if (!std::filesystem::is_directory(folder, ec)) {
    // Permissions are set only on a folder this call created. An existing folder keeps its own,
    // and an error from permissions is not checked.
    std::filesystem::create_directories(folder, ec);
    if (ec) return {};
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }

  // mkstemp swaps the XXXXXX for a unique name and creates the file; the leading dot keeps it
  // apart from the "mail-" names.
  std::string pattern = (folder / ".mail-draft-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkstemp rewrites its argument in place, so it needs a writable NUL-terminated buffer.
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  const std::filesystem::path temp(name.data());

  bool ok = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    ok = out && WriteMessage(out, message);
    out.close();
    // close flushes the stream, so a write error that shows only at that point still clears ok.
    ok = ok && !out.fail();
  }
  if (ok) {
    const std::string base = DraftBaseName();
    // Tries base.eml, then base-1.eml up to base-999.eml.
    for (int n = 0; n < 1000; ++n) {
      const std::filesystem::path target =
          folder / (n == 0 ? base + ".eml" : base + "-" + std::to_string(n) + ".eml");
      // link() fails when the name is taken, so an older draft is never replaced.
      if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return target;
      }
      // Any error other than a taken name stops the search.
      if (errno != EEXIST) break;
    }
  }
  ::unlink(temp.c_str());
  // Reached on every failure; the temporary file is gone by then.
  return {};
}

}  // namespace sorvane
