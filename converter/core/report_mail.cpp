/*
 * Sends an error report by mail. SendMail first reads the optional attachment into memory, then
 * tries to hand the message to xdg-email found on the search path. When that is refused or fails,
 * it builds an .eml message with BuildEml and saves it under a new name. Results are MAPI-style
 * codes, which MapiResultText and MailResultNotice turn into English or Dutch texts and a message
 * type for the user.
 */
#include "report_mail.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <vector>

#include "error_report_texts.h"
#include "report_mail_eml.h"
#include "startup_folders.h"
#include "texts.h"

extern char** environ;

namespace conv {
namespace {

// The mail program gets subject and body inside one mailto: address, where
// most bytes take three characters; a single argument may hold 128 KiB.
constexpr size_t kMaxHandedOverBytes = 32 * 1024;
// The error log stays near 5000 lines; anything far larger is not ours.
constexpr int64_t kMaxAttachmentBytes = 64 * 1024 * 1024;

// A code paired with its two-language text; MapiResultText searches kMapiTexts for it in order.
struct MapiText {
  int32_t code;
  ConverterText text;
};

// clang-format off
constexpr MapiText kMapiTexts[] = {
    {kMapiUserAbort, {"The user canceled one of the dialog boxes. No message was sent.",
                      "De gebruiker heeft een van de dialoogvensters geannuleerd. Er is geen bericht verzonden."}},
    {kMapiFailure, {"The mail could not be sent because of an unexpected error. No message was sent.",
                    "De e-mail kon door een onverwachte fout niet worden verzonden. Er is geen bericht verzonden."}},
    {kMapiLoginFailure, {"Logging on to the mail system failed. No message was sent.",
                         "Aanmelden bij het e-mailsysteem is mislukt. Er is geen bericht verzonden."}},
    {kMapiDiskFull, {"The disk is full. No message was sent.",
                     "De schijf is vol. Er is geen bericht verzonden."}},
    {kMapiInsufficientMemory, {"There is not enough memory to send the message. No message was sent.",
                               "Er is onvoldoende geheugen om het bericht te verzenden. Er is geen bericht "
                               "verzonden."}},
    {kMapiAccessDenied, {"Access was denied. No message was sent.",
                         "Toegang geweigerd. Er is geen bericht verzonden."}},
    {kMapiTooManySessions, {"Too many mail sessions are open. No message was sent.",
                            "Er zijn te veel e-mailsessies geopend. Er is geen bericht verzonden."}},
    {kMapiTooManyFiles, {"The message has too many attachments. No message was sent.",
                         "Het bericht heeft te veel bijlagen. Er is geen bericht verzonden."}},
    {kMapiTooManyRecipients, {"The message has too many recipients. No message was sent.",
                              "Het bericht heeft te veel ontvangers. Er is geen bericht verzonden."}},
    {kMapiAttachmentNotFound, {"The attachment could not be found. No message was sent.",
                               "De bijlage kon niet worden gevonden. Er is geen bericht verzonden."}},
    {kMapiAttachmentOpenFailure, {"The attachment could not be opened. No message was sent.",
                                  "De bijlage kon niet worden geopend. Er is geen bericht verzonden."}},
    {kMapiAttachmentWriteFailure, {"The attachment could not be written to a temporary file. No message was "
                                   "sent.",
                                   "De bijlage kon niet naar een tijdelijk bestand worden geschreven. Er is "
                                   "geen bericht verzonden."}},
    {kMapiUnknownRecipient, {"A recipient is not known. No message was sent.",
                             "Een ontvanger is onbekend. Er is geen bericht verzonden."}},
    {kMapiBadRecipientType, {"A recipient has a wrong type. No message was sent.",
                             "Een ontvanger heeft een verkeerd type. Er is geen bericht verzonden."}},
    {kMapiNoMessages, {"No messages could be found.", "Er zijn geen berichten gevonden."}},
    {kMapiInvalidMessage, {"The message is not valid. No message was sent.",
                           "Het bericht is ongeldig. Er is geen bericht verzonden."}},
    {kMapiTextTooLarge, {"The text of the message is too large. No message was sent.",
                         "De tekst van het bericht is te groot. Er is geen bericht verzonden."}},
    {kMapiInvalidSession, {"The mail session is not valid. No message was sent.",
                           "De e-mailsessie is ongeldig. Er is geen bericht verzonden."}},
    {kMapiTypeNotSupported, {"The type of the message is not supported. No message was sent.",
                             "Het type van het bericht wordt niet ondersteund. Er is geen bericht verzonden."}},
    {kMapiAmbiguousRecipient, {"A recipient matches more than one address. No message was sent.",
                               "Een ontvanger komt overeen met meer dan een adres. Er is geen bericht "
                               "verzonden."}},
    {kMapiMessageInUse, {"The message is in use. No message was sent.",
                         "Het bericht is in gebruik. Er is geen bericht verzonden."}},
    {kMapiNetworkFailure, {"The network failed. No message was sent.",
                           "Het netwerk is uitgevallen. Er is geen bericht verzonden."}},
    {kMapiInvalidEditFields, {"The edit fields are not valid. No message was sent.",
                              "De invoervelden zijn ongeldig. Er is geen bericht verzonden."}},
    {kMapiInvalidRecipients, {"One or more recipients are not valid. No message was sent.",
                              "Een of meer ontvangers zijn ongeldig. Er is geen bericht verzonden."}},
    {kMapiNotSupported, {"The mail system does not support this operation. No message was sent.",
                         "Het e-mailsysteem ondersteunt deze bewerking niet. Er is geen bericht verzonden."}},
};
// clang-format on

// The first "xdg-email" in the folders that the system may execute.
std::optional<std::string> FindXdgEmail(std::string_view searchPath) {
  size_t start = 0;
  // The test uses <= so that a trailing colon still yields a last, empty entry: "/usr/bin:" tries
  // /usr/bin, then ".".
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    std::string folder(searchPath.substr(start, end - start));
    if (folder.empty()) folder = ".";  // an empty entry means the current folder
    const std::string candidate = folder + "/xdg-email";
    struct stat info {};
    // Only a regular file that this process may execute counts; a folder named xdg-email is
    // skipped.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    // end + 1 past the last entry ends the loop.
    start = end + 1;
  }
  return std::nullopt;
}

// Runs the program with the arguments, standard input and output on
// /dev/null, and waits for it; true when it exits with 0.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  // The pointers point into program and args, which the caller keeps alive until the child has
  // been spawned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // With standard input and output on /dev/null, the tool cannot wait for input or write into this
  // process's output; standard error is inherited.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // waitpid is retried after EINTR; any other error counts as failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child ended by a signal, or exiting nonzero, counts as not handed over.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HandOver(const MailMessage& mail, const std::string& searchPath) {
  // An address that looks like an option would be taken for one.
  if (!mail.recipient.empty() && mail.recipient[0] == '-') return false;
  // For example, 20 KiB of subject and 13 KiB of body make 33 KiB, over 32 KiB, so the mail is
  // saved as a file instead.
  if (mail.subject.size() + mail.body.size() > kMaxHandedOverBytes) return false;
  const std::optional<std::string> program = FindXdgEmail(searchPath);
  if (!program) return false;
  // The recipient goes last, after the options; an empty one is left out.
  std::vector<std::string> args = {"--utf8", "--subject", mail.subject, "--body", mail.body};
  if (!mail.attachmentPath.empty()) {
    args.push_back("--attach");
    args.push_back(mail.attachmentPath);
  }
  if (!mail.recipient.empty()) args.push_back(mail.recipient);
  return RunAndWait(*program, args);
}

// Maps the errno of a failed save to a code: full disk or quota to kMapiDiskFull, permission or
// read-only to kMapiAccessDenied, anything else to kMapiFailure.
int32_t CodeOfSaveError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kMapiDiskFull;
    case ENOMEM:
      return kMapiInsufficientMemory;
    case EACCES:
    case EPERM:
    case EROFS:
      return kMapiAccessDenied;
    default:
      return kMapiFailure;
  }
}

// The attachment's bytes, or the MAPI code why there are none.
int32_t ReadAttachment(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? kMapiAttachmentNotFound : kMapiAttachmentOpenFailure;
  struct stat info {};
  int32_t code = kMapiSuccess;
  // A folder or device cannot be attached.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    code = kMapiAttachmentOpenFailure;
  } else if (info.st_size > kMaxAttachmentBytes) {
    code = kMapiTextTooLarge;
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      // EINTR is retried and zero ends the file; a read error keeps the failure code and stops.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) code = kMapiAttachmentOpenFailure;
        break;
      }
      // The file grew after it was measured.
      if (bytes->size() + static_cast<size_t>(n) > kMaxAttachmentBytes) {
        code = kMapiTextTooLarge;
        break;
      }
      bytes->append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return code;
}

std::string Boundary() {
  unsigned char random[12] = {};
  // On success all 12 bytes come from getrandom. Otherwise time and process id are mixed, and
  // bytes 8 to 11 repeat bytes 0 to 3, because i % 8 wraps.
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // Any value serves: "=_" alone keeps the boundary out of the parts.
    const auto now = static_cast<uint64_t>(std::time(nullptr)) ^ static_cast<uint64_t>(getpid());
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(now >> (8 * (i % 8)));
  }
  // Each byte gives two lowercase hex digits: 0xa5 becomes "a5", so the boundary is "=_report_"
  // followed by 24 digits.
  std::string out = "=_report_";
  static constexpr char kHex[] = "0123456789abcdef";
  for (const unsigned char b : random) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes the text to a new file folder/name[ (n)].eml; the path, or the
// MAPI code of the failure with nothing left behind.
int32_t SaveNewFile(const std::string& folder, const std::string& name, std::string_view text,
                    std::string* path) {
  // An empty folder means the library's temporary folder; a slash is added when the folder does
  // not end in one.
  std::string base = folder.empty() ? LibraryTempFolder() : folder;
  if (base.back() != '/') base += '/';
  for (int n = 0; n < 10000; ++n) {
    // For a folder "/tmp/" and name "report" the tries are report.eml, then "report (1).eml",
    // "report (2).eml" and so on.
    const std::string candidate = base + name + (n == 0 ? "" : " (" + std::to_string(n) + ")") + ".eml";
    // The report names the user's files: private to the user.
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // O_EXCL makes an existing name fail with EEXIST, so no file is ever overwritten and the
      // next number is tried.
      if (errno == EEXIST) continue;
      return CodeOfSaveError(errno);
    }
    const bool written = WriteAll(fd, text);
    // errno is saved before close can change it.
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
      const int error = !written ? writeError : errno;
      // The partial file is removed, so a failure leaves nothing behind.
      unlink(candidate.c_str());
      return CodeOfSaveError(error);
    }
    *path = candidate;
    return kMapiSuccess;
  }
  // Every one of the 10000 names was taken.
  return kMapiFailure;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash is its own base name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

MailResult SendMail(const MailMessage& mail, const MailSendOptions& options) {
  MailResult result;
  std::string attachmentBytes;
  if (!mail.attachmentPath.empty()) {
    // The attachment is read before any handover, so a missing or oversized one fails with its
    // code even when xdg-email exists.
    result.code = ReadAttachment(mail.attachmentPath, &attachmentBytes);
    if (result.code != kMapiSuccess) return result;
  }
  std::string searchPath = options.searchPath;
  if (searchPath.empty()) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the usual system folders.
    searchPath = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  }
  // A successful handover returns the result unchanged, with no saved path.
  if (HandOver(mail, searchPath)) return result;

  try {
    const std::string name = BaseName(mail.attachmentPath);
    const EmlAttachment attachment{name, attachmentBytes};
    const std::string eml =
        BuildEml(mail, mail.attachmentPath.empty() ? nullptr : &attachment, Boundary(), std::time(nullptr));
    result.code = SaveNewFile(options.saveFolder, options.saveName, eml, &result.savedPath);
  } catch (const std::bad_alloc&) {
    result.code = kMapiInsufficientMemory;
  }
  return result;
}

std::string MapiResultText(int32_t code, int32_t language) {
  // Success has no text.
  if (code == kMapiSuccess) return {};
  for (const MapiText& entry : kMapiTexts)
    if (entry.code == code) return std::string(ResolveText(entry.text, language));
  // A code that is not in the table is reported by number through the generic unknown-error text.
  return ReportText(ReportTextId::MailUnknownError, language, {std::to_string(code)});
}

MailNotice MailResultNotice(const MailResult& result, const MailMessage& mail, int32_t language) {
  MailNotice notice;
  // A code greater than kMapiUserAbort is an error. A success that saved a file is information.
  // Anything else, such as the user's abort or a mail handed to the mail program, leaves the
  // notice at its defaults.
  if (result.code > kMapiUserAbort) {
    notice.type = MessageType::Error;
    notice.text = MapiResultText(result.code, language);
  } else if (result.code == kMapiSuccess && !result.savedPath.empty()) {
    notice.type = MessageType::Information;
    // With a recipient, the text names both the saved path and the address to send it to.
    notice.text = mail.recipient.empty()
                      ? ReportText(ReportTextId::MailSavedNoAddress, language, {result.savedPath})
                      : ReportText(ReportTextId::MailSaved, language, {result.savedPath, mail.recipient});
  }
  return notice;
}

}  // namespace conv
