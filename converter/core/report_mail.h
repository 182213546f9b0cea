// The error report mail: handed to the desktop's mail program through
// xdg-email, or saved as an .eml file when that is not possible. Outcomes
// are Simple MAPI result codes, whose texts the user is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "message_box.h"

namespace conv {

// Simple MAPI result codes (7 is not used).
enum MapiResult : int32_t {
  kMapiSuccess = 0,
  kMapiUserAbort = 1,
  kMapiFailure = 2,
  kMapiLoginFailure = 3,
  kMapiDiskFull = 4,
  kMapiInsufficientMemory = 5,
  kMapiAccessDenied = 6,
  kMapiTooManySessions = 8,
  kMapiTooManyFiles = 9,
  kMapiTooManyRecipients = 10,
  kMapiAttachmentNotFound = 11,
  kMapiAttachmentOpenFailure = 12,
  kMapiAttachmentWriteFailure = 13,
  kMapiUnknownRecipient = 14,
  kMapiBadRecipientType = 15,
  kMapiNoMessages = 16,
  kMapiInvalidMessage = 17,
  kMapiTextTooLarge = 18,
  kMapiInvalidSession = 19,
  kMapiTypeNotSupported = 20,
  kMapiAmbiguousRecipient = 21,
  kMapiMessageInUse = 22,
  kMapiNetworkFailure = 23,
  kMapiInvalidEditFields = 24,
  kMapiInvalidRecipients = 25,
  kMapiNotSupported = 26,
};

// One composed mail; all texts UTF-8.
struct MailMessage {
  std::string recipient;       // one address; may be empty
  std::string subject;         // one line
  std::string body;            // lines end in CR LF
  std::string attachmentPath;  // a file to attach; empty for none
};

struct MailSendOptions {
  // The folders searched for xdg-email, separated by ":"; empty: $PATH.
  std::string searchPath;
  // Where the .eml file goes; empty: the library's temporary folder
  // (_GetTempDir). Ends with "/" or not.
  std::string saveFolder;
  // The .eml file's name without extension; " (1)", " (2)", ... is added when
  // a file of that name exists.
  std::string saveName = "error report";
};

struct MailResult {
  int32_t code = kMapiSuccess;  // a MapiResult
  std::string savedPath;        // the .eml file written instead; empty when the mail was handed over
};

// Offers the mail to the user: runs "xdg-email --utf8 --subject S --body B
// [--attach F] RECIPIENT" and waits for it to return (the mail program shows
// the composed mail). When xdg-email is not found, does not succeed, or the
// mail is too long to pass on its command line, the mail is saved as an .eml
// file (MIME, the attachment included) and its path returned with code 0.
// Codes: 11 the attachment does not exist, 12 it cannot be read, 18 it is
// larger than 64 MiB; for the .eml file 4 disk full, 5 out of memory, 6
// access denied, 2 any other failure (nothing is left behind then). Blocks
// until xdg-email returns, as the mail dialog it stands for is modal.
MailResult SendMail(const MailMessage& mail, const MailSendOptions& options = {});

// The text of a MAPI result code in a language (1 English, 2 Dutch); empty
// for success, a general text with the number for an unknown code.
std::string MapiResultText(int32_t code, int32_t language);

// What the user is told after SendMail: an error with the code's text for a
// code above 1, where the mail was saved (information) for a saved mail,
// otherwise nothing (empty text).
struct MailNotice {
  MessageType type = MessageType::Information;
  std::string text;
};
MailNotice MailResultNotice(const MailResult& result, const MailMessage& mail, int32_t language);

}  // namespace conv
