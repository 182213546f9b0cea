/*
 * Builds the text of an .eml message from a MailMessage. BuildEml writes the Date, To and Subject
 * headers and encodes the body as quoted-printable. With an attachment, it wraps body and
 * attachment in a multipart/mixed message split by the caller's boundary. The helpers share no
 * state; each takes text and returns new text. SubjectHeader either folds plain ASCII at blanks or
 * splits other text into base64 encoded words that never cut a UTF-8 sequence, and NameParameter
 * likewise picks a quoted or a percent-escaped file name.
 */
#include "report_mail_eml.h"

#include <cstdio>

namespace conv {
namespace {

constexpr size_t kQuotedLineMax = 76;  // characters before the soft break "="
constexpr size_t kHeaderLineMax = 78;
// 42 bytes make exactly 56 base64 characters, so " =?UTF-8?B?", the word and "?=" come to 69
// characters, and 77 after "Subject:", within the 78 limit.
constexpr size_t kEncodedWordBytes = 42;  // 56 base64 characters: "Subject: " and a word fit a line

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Packs each full group of three bytes into a 24-bit value and emits four 6-bit digits from the
// top; e.g. "Man" gives 0x4D616E and "TWFu".
std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Digits[(v >> shift) & 0x3F];
  }
  // One or two leftover bytes give two or three digits, padded with "=" to four: "M" gives "TQ==",
  // "Ma" gives "TWE=".
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kBase64Digits[(v >> 18) & 0x3F];
    out += kBase64Digits[(v >> 12) & 0x3F];
    out += i + 1 < bytes.size() ? kBase64Digits[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// Control characters (and DEL) would end or forge a header line.
std::string HeaderSafe(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay as they are, so multi-byte UTF-8 passes through; tabs become blanks
    // too.
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

// Only 0x20 to 0x7E counts as plain; an empty text is plain, so an empty subject takes the folding
// path and yields "Subject: ".
bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) return false;
  }
  return true;
}

// Bytes of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
  // 0xF0 to 0xF7 lead four-byte sequences, 0xE0 to 0xEF three, 0xC0 to 0xDF two; 0xF8 and above
  // and continuation bytes count as single bytes.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// "Subject: value" folded at blanks when it is plain ASCII, otherwise as
// encoded words, one a line; an encoded word never splits a character.
std::string SubjectHeader(std::string_view subject) {
  const std::string safe = HeaderSafe(subject);
  if (IsPlainAscii(safe)) {
    // Unfolding turns each "CR LF blank" back into the blank.
    std::string out, line = "Subject:";
    bool lineHasWord = false;
    size_t i = 0;
    // Splits at every single blank, so two blanks in a row give an empty word; since a blank is
    // put back before each word, unfolding restores the text exactly.
    do {
      size_t end = safe.find(' ', i);
      if (end == std::string::npos) end = safe.size();
      const std::string_view word = std::string_view(safe).substr(i, end - i);
      // A break happens only when the line already holds a word and " word" would pass 78
      // characters; a single word longer than that stays on one line.
      if (lineHasWord && line.size() + 1 + word.size() > kHeaderLineMax) {
        out += line + "\r\n";
        line.clear();
        lineHasWord = false;
      }
      line += " " + std::string(word);
      // Empty words do not count, so a run of blanks never forces a break before the next real
      // word.
      lineHasWord = lineHasWord || !word.empty();
      i = end + 1;
    } while (i <= safe.size());
    return out + line + "\r\n";
  }
  std::string out = "Subject:";
  size_t i = 0;
  // Each round takes whole UTF-8 sequences while they fit in 42 bytes, e.g. 14 three-byte
  // characters, and puts each encoded word after CR LF on its own continuation line.
  while (i < safe.size()) {
    size_t end = i;
    while (end < safe.size()) {
      const size_t next = end + Utf8SequenceLength(static_cast<unsigned char>(safe[end]));
      if (next - i > kEncodedWordBytes || next > safe.size()) break;
      end = next;
    }
    if (end == i) end = i + 1;  // a sequence cut off at the end goes as it is
    if (i > 0) out += "\r\n";
    out += " =?UTF-8?B?" + Base64(std::string_view(safe).substr(i, end - i)) + "?=";
    i = end;
  }
  return out + "\r\n";
}

bool IsTokenSafe(std::string_view name) {
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // A '"' or '\' would end or escape the quoted string; an empty name also goes to the extended
    // form.
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') return false;
  }
  return !name.empty();
}

// A file-name parameter: quoted when it is plain ASCII, otherwise as an
// extended value (RFC 2231) with percent escapes.
std::string NameParameter(std::string_view parameter, std::string_view name) {
  if (IsTokenSafe(name)) return std::string(parameter) + "=\"" + std::string(name) + "\"";
  std::string out = std::string(parameter) + "*=UTF-8''";
  // Only letters, digits, '.', '-' and '_' stay; every other byte, each UTF-8 byte included,
  // becomes %XX, e.g. a blank becomes %20 and 'é' becomes %C3%A9.
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                       c == '.' || c == '-' || c == '_';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHexDigits[u >> 4];
      out += kHexDigits[u & 0xF];
    }
  }
  return out;
}

std::string DateHeader(std::time_t date) {
  // English names instead of strftime keep the header independent of the locale; the % 7 and % 12
  // keep each index inside its table.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&date, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000\r\n", kDays[utc.tm_wday % 7],
                utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

}  // namespace

// Cuts the base64 text into 76-character lines, each ending in CR LF; e.g. 100 bytes give 136
// characters, a line of 76 and one of 60. Empty input gives empty output.
std::string EncodeBase64Lines(std::string_view bytes) {
  const std::string flat = Base64(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / 76 * 2 + 2);
  for (size_t i = 0; i < flat.size(); i += 76) out += flat.substr(i, 76) + "\r\n";
  return out;
}

// Collects each output line in line and flushes it at every input line break. Printable ASCII
// other than '=', and blanks, go as they are; every other byte goes as =XX, so the output is pure
// ASCII.
std::string EncodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::string line;
  auto flushLine = [&](bool hardBreak) {
    // Blanks at the end of a line would be lost in transport.
    if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      const auto u = static_cast<unsigned char>(line.back());
      line.back() = '=';
      line += kHexDigits[u >> 4];
      line += kHexDigits[u & 0xF];
      // E.g. a 75-character line ending in a blank grows to 77; its first 74 characters go out
      // with a soft break and "=20" starts the next line.
      if (line.size() > kQuotedLineMax) {
        // The escape does not fit: break before it.
        out += line.substr(0, line.size() - 3) + "=\r\n";
        line.erase(0, line.size() - 3);
      }
    }
    out += line;
    if (hardBreak) out += "\r\n";
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      flushLine(true);
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    std::string piece;
    if ((u >= 33 && u <= 126 && c != '=') || c == ' ' || c == '\t') {
      piece = c;
    } else {
      piece = {'=', kHexDigits[u >> 4], kHexDigits[u & 0xF]};
    }
    // Room for the piece and a soft break "=" within the line limit.
    if (line.size() + piece.size() > kQuotedLineMax - 1) {
      out += line + "=\r\n";
      line.clear();
    }
    line += piece;
  }
  // The last line gets no CR LF here; BuildEml adds one when it is missing.
  flushLine(false);
  return out;
}

std::string BuildEml(const MailMessage& mail, const EmlAttachment* attachment, std::string_view boundary,
                     std::time_t date) {
  std::string out = DateHeader(date);
  if (!mail.recipient.empty()) out += "To: " + HeaderSafe(mail.recipient) + "\r\n";
  out += SubjectHeader(mail.subject);
  out += "MIME-Version: 1.0\r\n";
  out += "X-Unsent: 1\r\n";
  const std::string textHeaders =
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n";
  std::string body = EncodeQuotedPrintable(mail.body);
  // Each part must end in CR LF before the next delimiter or the end; an empty body becomes just
  // CR LF.
  if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) body += "\r\n";
  // Without an attachment the message is one text part: its content headers follow the other
  // headers, then the blank line and the body.
  if (attachment == nullptr) return out + textHeaders + "\r\n" + body;

  // Each part opens with "--boundary" on its own line and "--boundary--" closes the message; the
  // sentence before the first delimiter is a preamble MIME readers skip.
  const std::string delimiter = "--" + std::string(boundary);
  out += "Content-Type: multipart/mixed; boundary=\"" + std::string(boundary) + "\"\r\n\r\n";
  out += "This is a message in MIME format.\r\n";
  out += delimiter + "\r\n" + textHeaders + "\r\n" + body;
  out += delimiter + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8; " + NameParameter("name", attachment->name) + "\r\n";
  out += "Content-Disposition: attachment; " + NameParameter("filename", attachment->name) + "\r\n";
  out += "Content-Transfer-Encoding: base64\r\n\r\n";
  out += EncodeBase64Lines(attachment->bytes);
  out += delimiter + "--\r\n";
  return out;
}

}  // namespace conv
