// The report mail: the .eml file a mail program opens, the hand-over to
// xdg-email, the fallback when it is missing or fails, and the texts the
// user is shown afterwards.
#include "report_mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "report_mail_eml.h"
#include "support/test_support.h"

namespace {

// Binary read keeps every CR LF as written.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content in binary mode.
void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Splits only at CR LF, so a lone LF or CR stays inside a line; text ending in CR LF gives no
// empty last line, e.g. "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Collects 6 bits per alphabet character and outputs a byte whenever 8 or more are held. Other
// characters, such as padding and line breaks, are skipped and leftover bits are dropped. For
// "TQ==": T is 19 and Q is 16, giving 12 bits worth 1232, and 1232 >> 4 is 77, the single byte
// 'M'.
std::string DecodeBase64(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t v = digits.find(c);
    if (v == std::string::npos) continue;  // line breaks and padding
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// A soft line break "=\r\n" is dropped, and "=XY" becomes the byte with hex value XY; input is not
// checked, so a malformed escape makes stoi throw.
std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
    } else if (text.compare(i, 3, "=\r\n") == 0) {
      // Together with the loop's ++i this skips all three characters of the soft break.
      i += 2;
    } else {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

// The words of an encoded header, decoded and joined.
std::string DecodeEncodedWords(const std::string& value) {
  std::string out;
  size_t at = 0;
  while ((at = value.find("=?UTF-8?B?", at)) != std::string::npos) {
    // The prefix "=?UTF-8?B?" is 10 characters, so the Base64 text starts at at + 10.
    const size_t end = value.find("?=", at + 10);
    out += DecodeBase64(value.substr(at + 10, end - at - 10));
    at = end + 2;
  }
  return out;
}

// With "Subject: " in front, the subject runs past 78 characters, so BuildEml has to fold it.
conv::MailMessage Mail() {
  conv::MailMessage m;
  m.recipient = "error-reports@ankrum-converter.example";
  m.subject = "Error report: Ankrum Pro 3 Database Converter 1.0.1.0 - Access violation";
  m.body = "Name:\r\nCountry:\r\n";
  return m;
}

TEST(Eml, QuotedPrintableKeepsEveryByteAndTheLineLimit) {
  // Covers a literal "=", blanks and tabs before line ends, UTF-8 bytes, a 200-character line, 74
  // characters followed by a blank, and a lone LF and a lone CR.
  const std::string text = "plain = sign\r\ntrailing blank \r\nt\xC3\xA9st\ttab\t\r\n" +
                           std::string(200, 'x') + "\r\n" + std::string(74, 'y') +
                           " \r\nlone LF\nlone CR\rend";
  const std::string encoded = conv::EncodeQuotedPrintable(text);
  for (const std::string& line : Lines(encoded)) {
    EXPECT_LE(line.size(), 76u) << line;
    // An encoded line may not end in a blank or a tab, and holds only printable ASCII or tab.
    EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
    for (const char c : line) EXPECT_TRUE((c >= 32 && c < 127) || c == '\t') << line;
  }
  std::string expected = text;  // every line break becomes CR LF
  for (size_t at; (at = expected.find("lone LF\n")) != std::string::npos;)
    expected.replace(at + 7, 1, "\r\n");
  for (size_t at; (at = expected.find("lone CR\re")) != std::string::npos;)
    expected.replace(at + 7, 1, "\r\n");
  EXPECT_EQ(DecodeQuotedPrintable(encoded), expected);
}

TEST(Eml, Base64LinesDecodeToTheBytes) {
  // The sizes include 0 to 3 for padding and 56 to 58 around 57 bytes, which encode to exactly 76
  // characters, one full line.
  for (size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 1000u}) {
    std::string bytes;
    // i * 37 + 11 wraps when cast to char, giving varied bytes, including non-ASCII ones.
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 37 + 11);
    const std::string encoded = conv::EncodeBase64Lines(bytes);
    for (const std::string& line : Lines(encoded)) EXPECT_LE(line.size(), 76u);
    EXPECT_EQ(DecodeBase64(encoded), bytes) << size;
    // Each line holds a multiple of 4 characters plus CR LF, so the total length is even.
    EXPECT_EQ(encoded.size() % 2, 0u);
  }
  EXPECT_EQ(conv::EncodeBase64Lines("Man"), "TWFu\r\n");
  EXPECT_EQ(conv::EncodeBase64Lines("Ma"), "TWE=\r\n");
  EXPECT_EQ(conv::EncodeBase64Lines("M"), "TQ==\r\n");
}

TEST(Eml, AMailWithAttachmentIsOneMultipartMessage) {
  const std::string log = "Exception:\r\n  Message     = 'x'\r\n\xC3\xBC";
  const conv::EmlAttachment attachment{"Ankrum Pro 3 Database Converter errorlog.errlog", log};
  conv::MailMessage mail = Mail();
  mail.body = "Name:\r\nAfter = 2\r\n";
  // "=_b1" is the boundary, and a time of 0 gives the epoch date in the Date header.
  const std::string eml = conv::BuildEml(mail, &attachment, "=_b1", 0);
  const std::vector<std::string> lines = Lines(eml);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Date: Thu, 01 Jan 1970 00:00:00 +0000");
  EXPECT_EQ(lines[1], "To: error-reports@ankrum-converter.example");
  // A long plain subject is folded at a blank.
  EXPECT_EQ(lines[2], "Subject: Error report: Ankrum Pro 3 Database Converter 1.0.1.0 - Access");
  EXPECT_EQ(lines[3], " violation");
  EXPECT_EQ(lines[4], "MIME-Version: 1.0");
  EXPECT_EQ(lines[5], "X-Unsent: 1");
  EXPECT_EQ(lines[6], "Content-Type: multipart/mixed; boundary=\"=_b1\"");
  EXPECT_EQ(lines[7], "");  // end of the headers
  EXPECT_EQ(lines.back(), "--=_b1--");
  EXPECT_EQ(eml.substr(eml.size() - 2), "\r\n");
  // No bare LF anywhere: every line of the file ends in CR LF.
  for (size_t i = 0; i < eml.size(); ++i) {
    if (eml[i] == '\n') {
      ASSERT_TRUE(i > 0 && eml[i - 1] == '\r') << i;
    }
  }

  // The parts, split at the delimiter lines.
  std::vector<std::string> parts;
  // The delimiter "--=_b1\r\n" is 8 characters. Each part ends before the CR LF that precedes the
  // next delimiter, and the closing "--=_b1--" does not match, so the loop stops after the last
  // part.
  size_t at = eml.find("--=_b1\r\n");
  while (at != std::string::npos) {
    const size_t start = at + 8;
    const size_t next = eml.find("\r\n--=_b1", start);
    parts.push_back(eml.substr(start, next - start));
    at = eml.find("--=_b1\r\n", next + 2);
  }
  ASSERT_EQ(parts.size(), 2u);
  const size_t bodyAt = parts[0].find("\r\n\r\n");
  EXPECT_NE(parts[0].find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
  EXPECT_NE(parts[0].find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
  // The CR LF before a delimiter belongs to the delimiter, so the decoded part is the body without
  // its final CR LF.
  EXPECT_EQ(DecodeQuotedPrintable(parts[0].substr(bodyAt + 4)), mail.body.substr(0, mail.body.size() - 2));
  EXPECT_NE(parts[1].find("Content-Disposition: attachment; filename=\"Ankrum Pro 3 Database Converter "
                          "errorlog.errlog\""),
            std::string::npos);
  EXPECT_NE(parts[1].find("Content-Transfer-Encoding: base64"), std::string::npos);
  // The attachment decodes to the exact log bytes, including its UTF-8 end.
  EXPECT_EQ(DecodeBase64(parts[1].substr(parts[1].find("\r\n\r\n") + 4)), log);
}

TEST(Eml, AMailWithoutAttachmentIsPlainText) {
  // 86400 seconds is one day after the epoch, so the Date header is Fri, 02 Jan 1970.
  const std::string eml = conv::BuildEml(Mail(), nullptr, "=_b1", 86400);
  EXPECT_EQ(eml.find("multipart"), std::string::npos);
  EXPECT_NE(eml.find("Date: Fri, 02 Jan 1970 00:00:00 +0000\r\n"), std::string::npos);
  EXPECT_NE(eml.find("Content-Type: text/plain; charset=UTF-8\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\nName:\r\nCountry:\r\n"),
            std::string::npos);
}

TEST(Eml, HeadersCarryAnyTextButNoExtraHeader) {
  conv::MailMessage mail = Mail();
  // The CR LF in the recipient and in the subject would start a new header line if copied as they
  // are.
  mail.recipient = "a@b.example\r\nBcc: someone@else.example";
  mail.subject = "Error report: Programma 1.0.1.0 - Toegangsfout \xE2\x80\x94 \xC3\xA9\xC3\xA9n " +
                 std::string(60, 'z') + "\r\nBcc: x@y.example";
  const std::string eml = conv::BuildEml(mail, nullptr, "=_b1", 0);
  const std::string headers = eml.substr(0, eml.find("\r\n\r\n") + 2);
  for (const std::string& line : Lines(headers)) {
    EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    // A header line is at most 78 characters and holds only printable ASCII.
    EXPECT_LE(line.size(), 78u) << line;
    for (const char c : line) EXPECT_TRUE(c >= 32 && c < 127) << line;
  }
  // In the plain To header, CR LF becomes two blanks.
  EXPECT_NE(headers.find("To: a@b.example  Bcc: someone@else.example\r\n"), std::string::npos);
  // The subject's encoded words give back the text, its line break a blank;
  // each word is at most 75 characters.
  const size_t subjectAt = headers.find("Subject: ");
  const std::string subject = headers.substr(subjectAt, headers.find("MIME-Version") - subjectAt);
  std::string expected = mail.subject;
  // The decoded subject has its CR LF replaced by two blanks, as in To.
  expected.replace(expected.find("\r\n"), 2, "  ");
  EXPECT_EQ(DecodeEncodedWords(subject), expected);
  // Each encoded word, from "=?" to its closing "?=", is at most 75 characters.
  for (size_t at = 0; (at = subject.find("=?", at)) != std::string::npos; at += 2)
    EXPECT_LE(subject.find("?=", at + 10) + 2 - at, 75u);

  const conv::EmlAttachment named{"logboek \xC3\xA9\"1\".errlog", "x"};
  const std::string withName = conv::BuildEml(Mail(), &named, "=_b1", 0);
  // A non-ASCII file name uses the filename* form, percent-encoding the blank (%20), the é
  // (%C3%A9) and the quotes (%22).
  EXPECT_NE(withName.find("filename*=UTF-8''logboek%20%C3%A9%221%22.errlog"), std::string::npos);
}

// A folder holding an "xdg-email" script that records its arguments, one
// a line, and exits with the given status.
class FakeXdgEmail {
public:
  // The script writes each argument on its own line into "args", replacing any earlier content,
  // and exits with status.
  explicit FakeXdgEmail(int status) {
    const std::string script = dir_.str() + "/xdg-email";
    Spit(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir_.str() +
                     "/args'\nexit " + std::to_string(status) + "\n");
    // It needs the execute bit to be run when found on the search path.
    chmod(script.c_str(), 0755);
  }
  std::string folder() const { return dir_.str(); }
  // If the script never ran, the file does not exist and this returns "".
  std::string args() const { return Slurp(dir_.str() + "/args"); }

private:
  vmtest::TempDir dir_;
};

TEST(SendMail, HandsTheMailToXdgEmail) {
  vmtest::TempDir out;
  const std::string log = out.str() + "/the log.errlog";
  Spit(log, "log text");
  FakeXdgEmail xdg(0);
  conv::MailMessage mail = Mail();
  mail.attachmentPath = log;
  // The first option is a colon-separated search path whose first entry does not exist, and the
  // second is the folder for a saved .eml.
  const conv::MailResult result = conv::SendMail(mail, {"/nonexistent:" + xdg.folder(), out.str()});
  EXPECT_EQ(result.code, conv::kMapiSuccess);
  EXPECT_EQ(result.savedPath, "");
  // Arguments come in this order: --utf8, the subject, the body with its CR LF kept, the
  // attachment path, and the recipient last; printf adds one newline after each.
  EXPECT_EQ(xdg.args(), "--utf8\n--subject\n" + mail.subject + "\n--body\nName:\r\nCountry:\r\n\n--attach\n" +
                            log + "\n" + mail.recipient + "\n");
  // When xdg-email succeeds, no .eml is saved.
  EXPECT_FALSE(std::filesystem::exists(out.str() + "/error report.eml"));
}

TEST(SendMail, SavesAnEmlWhenXdgEmailIsMissingOrFails) {
  vmtest::TempDir out;
  const std::string log = out.str() + "/errorlog.errlog";
  Spit(log, "line 1\r\nline 2\r\n");
  conv::MailMessage mail = Mail();
  mail.attachmentPath = log;
  vmtest::TempDir emptyPath;
  // A search path holding no xdg-email makes SendMail save "error report.eml" in the output
  // folder, readable only by its owner.
  const conv::MailResult missing = conv::SendMail(mail, {emptyPath.str(), out.str()});
  EXPECT_EQ(missing.code, conv::kMapiSuccess);
  EXPECT_EQ(missing.savedPath, out.str() + "/error report.eml");
  const std::string eml = Slurp(missing.savedPath);
  EXPECT_EQ(eml.rfind("Date: ", 0), 0u);
  EXPECT_NE(eml.find("To: " + mail.recipient + "\r\n"), std::string::npos);
  EXPECT_NE(eml.find(conv::EncodeBase64Lines("line 1\r\nline 2\r\n")), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(missing.savedPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  FakeXdgEmail failing(4);
  // The third option gives the file name without ".eml"; xdg-email exits with 4, so the mail is
  // saved instead.
  const conv::MailResult failed = conv::SendMail(mail, {failing.folder(), out.str(), "report"});
  EXPECT_EQ(failed.code, conv::kMapiSuccess);
  EXPECT_EQ(failed.savedPath, out.str() + "/report.eml");
  EXPECT_FALSE(failing.args().empty());  // it was asked first
  // An existing file is never replaced.
  const conv::MailResult again = conv::SendMail(mail, {failing.folder(), out.str(), "report"});
  // The name already exists, so " (1)" is added before the extension.
  EXPECT_EQ(again.savedPath, out.str() + "/report (1).eml");
  EXPECT_EQ(Slurp(failed.savedPath).size(), Slurp(again.savedPath).size());

  // A body too long for a command line goes straight to a file.
  FakeXdgEmail unused(0);
  // A 40000-character body goes straight to a file, and the fake xdg-email is never called.
  mail.body = std::string(40000, 'b');
  const conv::MailResult longBody = conv::SendMail(mail, {unused.folder(), out.str(), "long"});
  EXPECT_EQ(longBody.savedPath, out.str() + "/long.eml");
  EXPECT_EQ(unused.args(), "");
}

TEST(SendMail, FailuresAreMapiCodesAndLeaveNothingBehind) {
  vmtest::TempDir out;
  vmtest::TempDir emptyPath;
  conv::MailMessage mail = Mail();
  mail.attachmentPath = out.str() + "/missing.errlog";
  // A missing attachment, a folder given as the attachment, and a missing output folder each give
  // their own code.
  EXPECT_EQ(conv::SendMail(mail, {emptyPath.str(), out.str()}).code, conv::kMapiAttachmentNotFound);
  mail.attachmentPath = out.str();  // a folder
  EXPECT_EQ(conv::SendMail(mail, {emptyPath.str(), out.str()}).code, conv::kMapiAttachmentOpenFailure);
  mail.attachmentPath.clear();
  const conv::MailResult noFolder = conv::SendMail(mail, {emptyPath.str(), out.str() + "/gone"});
  EXPECT_EQ(noFolder.code, conv::kMapiFailure);
  EXPECT_EQ(noFolder.savedPath, "");
  // None of the failures leaves a file in the output folder.
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST(MailTexts, ResultsAboveOneAreShownWithTheirText) {
  const conv::MailMessage mail = Mail();
  // Success with nothing saved, and a cancel by the user, show no notice.
  EXPECT_EQ(conv::MailResultNotice({conv::kMapiSuccess, ""}, mail, 1).text, "");
  EXPECT_EQ(conv::MailResultNotice({conv::kMapiUserAbort, ""}, mail, 1).text, "");
  const conv::MailNotice full = conv::MailResultNotice({conv::kMapiDiskFull, ""}, mail, 1);
  EXPECT_EQ(full.type, conv::MessageType::Error);
  EXPECT_EQ(full.text, "The disk is full. No message was sent.");
  // A saved .eml is reported as information, naming the file and the recipient; with language 2
  // the text is the Dutch one.
  const conv::MailNotice saved =
      conv::MailResultNotice({conv::kMapiSuccess, "/tmp/error report.eml"}, mail, 2);
  EXPECT_EQ(saved.type, conv::MessageType::Information);
  EXPECT_NE(saved.text.find("/tmp/error report.eml"), std::string::npos);
  EXPECT_NE(saved.text.find(mail.recipient), std::string::npos);
  EXPECT_NE(saved.text.find("opgeslagen"), std::string::npos);

  EXPECT_EQ(conv::MapiResultText(conv::kMapiUserAbort, 1),
            "The user canceled one of the dialog boxes. No message was sent.");
  // Code 0 has no text; 7 has no text of its own, so it gets the general text with its number, in
  // the language asked for.
  EXPECT_EQ(conv::MapiResultText(0, 1), "");
  EXPECT_EQ(conv::MapiResultText(7, 1), "The mail could not be sent (error 7).");
  EXPECT_EQ(conv::MapiResultText(7, 2), "De e-mail kon niet worden verzonden (fout 7).");
  // Every defined code has its own text in both languages.
  for (int32_t code = 1; code <= 26; ++code) {
    if (code == 7) continue;
    EXPECT_EQ(conv::MapiResultText(code, 1).find("(error"), std::string::npos) << code;
    EXPECT_NE(conv::MapiResultText(code, 2), conv::MapiResultText(code, 1)) << code;
  }
}

}  // namespace
