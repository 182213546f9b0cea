/*
 * Looks up the English or Dutch captions for message-box types and single buttons in two constant
 * tables, with ResolveText choosing the language. Types are indexed by their enum value and
 * buttons by their bit position. An out-of-range value or a combination of buttons gets an empty
 * caption.
 */
#include "message_box.h"

#include <array>
#include <bit>

#include "texts.h"

namespace conv {
namespace {

// clang-format off
constexpr std::array<ConverterText, 4> kTypeCaptions = {{
    {"Warning", "Waarschuwing"},
    {"Error", "Fout"},
    {"Information", "Informatie"},
    {"Confirm", "Bevestiging"},
}};

// In the order of the MessageButton bits.
constexpr std::array<ConverterText, kMessageButtonCount> kButtonCaptions = {{
    {"&Yes", "&Ja"},
    {"&No", "&Nee"},
    {"OK", "OK"},
    {"Cancel", "Annuleren"},
    {"&Abort", "&Afbreken"},
    {"&Retry", "&Opnieuw"},
    {"&Ignore", "&Negeren"},
    {"&All", "&Alle"},
    {"N&o to All", "N&ee op alles"},
    {"Yes to &All", "Ja op &alles"},
    {"&Help", "&Help"},
}};
// clang-format on

}  // namespace

std::string_view MessageTypeCaption(MessageType type, int32_t language) {
  const auto index = static_cast<size_t>(type);
  if (index >= kTypeCaptions.size()) return {};
  return ResolveText(kTypeCaptions[index], language);
}

std::string_view MessageButtonCaption(MessageButton button, int32_t language) {
  const auto bits = static_cast<uint32_t>(button);
  // One button at a time: a combination has no caption.
  if (!std::has_single_bit(bits)) return {};
  // The index is the bit position: kButtonRetry is 1u << 5, so countr_zero gives 5, which is the
  // entry "&Retry". kButtonYes | kButtonNo has two bits set and was already turned away.
  const auto index = static_cast<size_t>(std::countr_zero(bits));
  if (index >= kButtonCaptions.size()) return {};
  return ResolveText(kButtonCaptions[index], language);
}

}  // namespace conv
