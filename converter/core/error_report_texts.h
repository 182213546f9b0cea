// The texts of the error dialog, the report question and the report mail, in
// English and Dutch (resolved as every converter text: an empty entry reads
// as English).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "texts.h"

namespace conv {

enum class ReportTextId : int {
  DialogCaption,       // caption of the error dialog
  LabelException,      // "Exception:"
  LabelIn,             // "In:" (the executable)
  LabelProgram,        // "Program:" (the program line)
  LabelMessage,        // "Message:"
  ButtonClose,         // "Close"
  ButtonReportError,   // "&Report error"; the question's caption is it without "&"
  ReportQuestion,      // asked before the mail is composed
  MailForm,            // the body of the report mail
  MailLogHeading,      // precedes the log text when it is put into the body
  MailSaved,           // the report was saved as a file; path, report address
  MailSavedNoAddress,  // the same without an address; path
  MailUnknownError,    // a mail result without its own text; the code
  Count
};

// The text in a language (1 English, 2 Dutch; others read as English), with
// its "%s" places filled in order.
std::string ReportText(ReportTextId id, int32_t language, std::initializer_list<std::string_view> args = {});

// The subject's fixed start, "Error report". It is not translated, so that
// the support desk can sort reports by it whatever the user's language.
inline constexpr std::string_view kErrorReportSubject = "Error report";

// A caption without its access-key marker: "&Report error" -> "Report error"
// ("&&" stands for one "&").
std::string StripAccessKey(std::string_view caption);

}  // namespace conv
