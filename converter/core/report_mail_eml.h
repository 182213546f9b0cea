// A mail as an .eml file (Internet message format with MIME): what a mail
// program opens as a message ready to send when no mail program could be
// handed the mail directly.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "report_mail.h"

namespace conv {

struct EmlAttachment {
  std::string_view name;   // the file name shown, without folder (UTF-8)
  std::string_view bytes;  // the content
};

// The message text, lines ending in CR LF: Date (date in UTC), To, Subject
// (RFC 2047 encoded words when it is not short plain ASCII), MIME-Version,
// X-Unsent (mail programs open it as a draft), and the body as
// quoted-printable UTF-8 text; with an attachment, a multipart/mixed message
// whose second part is the attachment in base64 (text/plain, UTF-8).
// boundary must not occur in the parts; "=_" in it guarantees that, as
// neither encoding produces it. Control characters in the recipient and the
// subject become blanks, so no header can be smuggled in.
std::string BuildEml(const MailMessage& mail, const EmlAttachment* attachment, std::string_view boundary,
                     std::time_t date);

// The encodings, exposed for tests. Quoted-printable takes CR LF, a lone CR
// or a lone LF as a line break and writes CR LF.
std::string EncodeBase64Lines(std::string_view bytes);  // 76 characters a line
std::string EncodeQuotedPrintable(std::string_view text);

}  // namespace conv
