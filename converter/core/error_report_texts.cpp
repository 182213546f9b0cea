/*
 * Holds the English and Dutch texts of the error dialog, the report question and the report mail.
 * It turns an id into the text of a language, with its %s places filled. StripAccessKey removes
 * the ampersand markers from a button caption, so the caption can serve as the question's caption.
 */
#include "error_report_texts.h"

#include <array>
#include <stdexcept>

namespace conv {
namespace {

// clang-format off
constexpr std::array<ConverterText, static_cast<size_t>(ReportTextId::Count)> kReportTexts = {{
    {"Error", "Fout"},
    {"Exception:", "Uitzondering:"},
    {"In:", "In:"},
    {"Program:", "Programma:"},
    {"Message:", "Melding:"},
    {"Close", "Sluiten"},
    {"&Report error", "Fout &rapporteren"},
    {"Do you want to report this error to the makers of this program?\r\n\r\n"
     "Your mail program will open a new message with the error log. Besides the error, the log describes "
     "your system: the processor, the operating system and the memory size. Nothing else is sent.\r\n\r\n"
     "Please fill in the form in the message before you send it.",
     "Wilt u deze fout melden aan de makers van dit programma?\r\n\r\n"
     "Uw e-mailprogramma opent een nieuw bericht met het foutenlogboek. Naast de fout beschrijft het "
     "logboek uw systeem: de processor, het besturingssysteem en de geheugengrootte. Verder wordt niets "
     "verzonden.\r\n\r\n"
     "Vul alstublieft het formulier in het bericht in voordat u het verzendt."},
    {"Please fill in this form and send the message. Thank you for helping us improve the program.\r\n"
     "\r\n"
     "PERSONAL INFORMATION\r\n"
     "Name:\r\n"
     "Country:\r\n"
     "Telephone number:\r\n"
     "\r\n"
     "ERROR INFORMATION\r\n"
     "When does the error occur?\r\n"
     "\r\n"
     "\r\n"
     "Can you make the error happen again? If so, how?\r\n"
     "\r\n"
     "\r\n"
     "Details and remarks:\r\n"
     "\r\n"
     "\r\n",
     "Vul alstublieft dit formulier in en verzend het bericht. Bedankt dat u ons helpt het programma te "
     "verbeteren.\r\n"
     "\r\n"
     "PERSOONLIJKE GEGEVENS\r\n"
     "Naam:\r\n"
     "Land:\r\n"
     "Telefoonnummer:\r\n"
     "\r\n"
     "GEGEVENS OVER DE FOUT\r\n"
     "Wanneer treedt de fout op?\r\n"
     "\r\n"
     "\r\n"
     "Kunt u de fout opnieuw laten optreden? Zo ja, hoe?\r\n"
     "\r\n"
     "\r\n"
     "Details en opmerkingen:\r\n"
     "\r\n"
     "\r\n"},
    {"ERROR LOG\r\n", "FOUTENLOGBOEK\r\n"},
    {"The error report could not be handed to a mail program. It has been saved as:\r\n\r\n%s\r\n\r\n"
     "Please send this file to %s.",
     "Het foutrapport kon niet aan een e-mailprogramma worden doorgegeven. Het is opgeslagen als:\r\n\r\n"
     "%s\r\n\r\nStuur dit bestand alstublieft naar %s."},
    {"The error report could not be handed to a mail program. It has been saved as:\r\n\r\n%s",
     "Het foutrapport kon niet aan een e-mailprogramma worden doorgegeven. Het is opgeslagen als:\r\n\r\n"
     "%s"},
    {"The mail could not be sent (error %s).", "De e-mail kon niet worden verzonden (fout %s)."},
}};
// clang-format on

}  // namespace

std::string ReportText(ReportTextId id, int32_t language, std::initializer_list<std::string_view> args) {
  // The id is the entry's position in the table, so the table must keep ReportTextId's order;
  // Count, or any value cast beyond it, throws out_of_range instead of reading past the end.
  const auto index = static_cast<size_t>(id);
  if (index >= kReportTexts.size()) throw std::out_of_range("conv::ReportText: no such text");
  // ResolveText picks the language's column of the entry, and Format then fills its %s places from
  // args in order, e.g. MailSaved takes the path first and the address second.
  return Format(ResolveText(kReportTexts[index], language), args);
}

std::string StripAccessKey(std::string_view caption) {
  std::string out;
  // The result is never longer than the input, since every character is copied at most once and
  // markers are dropped.
  out.reserve(caption.size());
  // A single & is dropped and && becomes one &: "Fout &rapporteren" gives "Fout rapporteren", and
  // "A&&B" gives "A&B".
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

}  // namespace conv
