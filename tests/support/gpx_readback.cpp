/*
 * Turns GPX text into GpxContent and runs external programs for the tests. ParseGpx has XmlReader
 * build a tree of Node elements, then reads waypoints, routes and track points from the children
 * of the first gpx element. RunCommand sends a command's output and error streams to temporary
 * files and reads them back. HaveProgram and GpsBabelRoundTrip are built on RunCommand, and
 * ShellQuoted quotes every path and argument they pass to it.
 */
#include "support/gpx_readback.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "code_page.h"
#include "support/test_support.h"

namespace gpxtest {
namespace {

// One element, or the nameless root that holds the top-level elements; text joins all character
// data found directly inside the element, even when it is split by child elements.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  // Answers the first child with that local name, or null.
  const Node* Child(const std::string& n) const {
    for (const auto& c : children)
      if (c->name == n) return c.get();
    return nullptr;
  }
  std::string ChildText(const std::string& n) const {
    const Node* c = Child(n);
    return c ? c->text : std::string();
  }
  // Parses the first attribute with that name using std::stod; a missing attribute fails the test
  // and answers 0.
  double Number(const std::string& attribute) const {
    for (const auto& [k, v] : attributes)
      if (k == attribute) return std::stod(v);
    ADD_FAILURE() << "<" << name << "> has no " << attribute;
    return 0;
  }
};

// Drops everything up to the first colon, e.g. "gpx:trkpt" gives "trkpt"; names without a colon
// come back unchanged.
std::string LocalName(const std::string& qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

// Resolves the five predefined entities and numeric references, e.g. "&#x26;" is hex 26 = 38 and
// appends '&' as UTF-8. An unknown entity fails the test and is dropped; an unterminated one fails
// and ends decoding with what was read so far.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t end = s.find(';', i);
    if (end == std::string::npos) {
      ADD_FAILURE() << "an unterminated entity in " << s;
      return out;
    }
    const std::string entity = s.substr(i + 1, end - i - 1);
    if (entity == "amp")
      out += '&';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "quot")
      out += '"';
    else if (entity == "apos")
      out += '\'';
    else if (!entity.empty() && entity[0] == '#') {
      // Only a lowercase 'x' selects hexadecimal.
      const bool hex = entity.size() > 1 && entity[1] == 'x';
      conv::AppendUtf8(out,
                       static_cast<uint32_t>(std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10)));
    } else {
      ADD_FAILURE() << "unknown entity &" << entity << ";";
    }
    // Setting i to the ';' lets the loop's increment step past it.
    i = end;
  }
  return out;
}

// A reader of the plain XML that GPX writers produce: elements, attributes,
// text, CDATA, comments and declarations (skipped).
class XmlReader {
public:
  // The reader keeps a reference, so text must outlive it.
  explicit XmlReader(const std::string& text) : s_(text) {}

  // Keeps a stack of open elements with the root at the bottom; text before each '<' goes to the
  // innermost open element.
  std::unique_ptr<Node> Document() {
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    while (at_ < s_.size()) {
      const size_t lt = s_.find('<', at_);
      if (lt == std::string::npos) break;
      open.back()->text += Unescape(s_.substr(at_, lt - at_));
      if (s_.compare(lt, 4, "<!--") == 0) {
        at_ = Skip(lt, "-->");
      } else if (s_.compare(lt, 9, "<![CDATA[") == 0) {
        const size_t end = s_.find("]]>", lt);
        // CDATA content is added as it stands, without unescaping.
        open.back()->text += s_.substr(lt + 9, end - lt - 9);
        at_ = Skip(lt, "]]>");
      } else if (s_.compare(lt, 2, "<?") == 0 || s_.compare(lt, 2, "<!") == 0) {
        at_ = Skip(lt, ">");
      } else if (s_.compare(lt, 2, "</") == 0) {
        const size_t gt = s_.find('>', lt);
        const std::string name = LocalName(Trim(s_.substr(lt + 2, gt - lt - 2)));
        // A closing tag must match the innermost open element, and the root can never be closed;
        // on a mismatch the tree built so far is returned.
        if (open.size() < 2 || open.back()->name != name) {
          ADD_FAILURE() << "unbalanced </" << name << ">";
          return root;
        }
        open.pop_back();
        at_ = gt + 1;
      } else {
        const size_t gt = s_.find('>', lt);
        if (gt == std::string::npos) {
          ADD_FAILURE() << "an unterminated tag";
          return root;
        }
        // A self-closing tag is added as a child but never pushed, so nothing can nest in it.
        const bool empty = s_[gt - 1] == '/';
        std::string inside = s_.substr(lt + 1, gt - lt - 1 - (empty ? 1 : 0));
        auto node = std::make_unique<Node>();
        // Each attribute name runs from the previous whitespace to '=', trimmed; its value lies
        // between the quote character right after '=' and the next matching quote.
        size_t space = inside.find_first_of(" \t\r\n");
        node->name = LocalName(inside.substr(0, space));
        while (space != std::string::npos) {
          const size_t eq = inside.find('=', space);
          if (eq == std::string::npos) break;
          const char quote = inside[eq + 1];
          const size_t close = inside.find(quote, eq + 2);
          node->attributes.emplace_back(LocalName(Trim(inside.substr(space, eq - space))),
                                        Unescape(inside.substr(eq + 2, close - eq - 2)));
          // The search resumes past the closing quote; when nothing follows it, the attribute loop
          // ends.
          space = close + 1 < inside.size() ? close + 1 : std::string::npos;
        }
        Node* raw = node.get();
        open.back()->children.push_back(std::move(node));
        if (!empty) open.push_back(raw);
        at_ = gt + 1;
      }
    }
    // Elements still open at the end of the text fail the test.
    EXPECT_EQ(open.size(), 1u) << "elements left open";
    return root;
  }

private:
  static std::string Trim(const std::string& t) {
    const size_t a = t.find_first_not_of(" \t\r\n");
    const size_t b = t.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  }
  // Answers the index just past the terminator, or the end of the text when it is absent, which
  // ends the document loop.
  size_t Skip(size_t from, const char* end) {
    const size_t at = s_.find(end, from);
    if (at == std::string::npos) return s_.size();
    return at + std::char_traits<char>::length(end);
  }

  const std::string& s_;
  size_t at_ = 0;
};

// lat and lon are required attributes; name and time are empty when absent.
GpxPoint Point(const Node& n) {
  return {n.Number("lat"), n.Number("lon"), n.ChildText("name"), n.ChildText("time")};
}

}  // namespace

GpxContent ParseGpx(const std::string& text) {
  GpxContent out;
  const std::unique_ptr<Node> document = XmlReader(text).Document();
  const Node* gpx = document->Child("gpx");
  if (gpx == nullptr) {
    ADD_FAILURE() << "no <gpx> element";
    return out;
  }
  // order records every child name, including ones not read here; the track points of all trkseg
  // children are joined in document order.
  for (const auto& child : gpx->children) {
    out.order.push_back(child->name);
    if (child->name == "wpt") {
      out.wpts.push_back(
          {Point(*child), child->ChildText("cmt"), child->ChildText("sym"), child->ChildText("type")});
    } else if (child->name == "rte") {
      GpxRte r{child->ChildText("name"), {}};
      for (const auto& p : child->children)
        if (p->name == "rtept") r.points.push_back(Point(*p));
      out.rtes.push_back(std::move(r));
    } else if (child->name == "trk") {
      GpxTrk t{child->ChildText("name"), {}};
      for (const auto& seg : child->children)
        if (seg->name == "trkseg")
          for (const auto& p : seg->children)
            if (p->name == "trkpt") t.points.push_back(Point(*p));
      out.trks.push_back(std::move(t));
    }
  }
  return out;
}

// command -v exits with 0 only when the shell finds the name.
bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + ShellQuoted(name) + " >/dev/null 2>&1") == 0;
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), e.g. it's gives 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunCommand(const std::string& command, std::string* out, std::string* err) {
  vmtest::TempDir dir;
  const std::filesystem::path o = dir.path() / "out", e = dir.path() / "err";
  // Standard input comes from /dev/null, so a command that reads input gets end of file instead of
  // waiting.
  const int status = std::system(
      (command + " >" + ShellQuoted(o.string()) + " 2>" + ShellQuoted(e.string()) + " </dev/null").c_str());
  if (out) *out = ReadText(o);
  if (err) *err = ReadText(e);
  // A command that did not exit normally, such as one killed by a signal, answers -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> GpsBabelRoundTrip(const std::filesystem::path& file) {
  vmtest::TempDir dir;
  const std::filesystem::path out = dir.path() / "babel.gpx";
  std::string err;
  // -w -r -t: waypoints, routes and tracks; GPSBabel's own GPX writer then
  // shows what its reader understood.
  const int status = RunCommand("gpsbabel -w -r -t -i gpx -f " + ShellQuoted(file.string()) +
                                    " -o gpx,gpxver=1.1 -F " + ShellQuoted(out.string()),
                                nullptr, &err);
  if (status != 0) {
    ADD_FAILURE() << "GPSBabel refused " << file << ": " << err;
    return std::nullopt;
  }
  return ReadText(out);
}

std::filesystem::path InstalledGpxSchema() {
  // A non-empty VM_GPX_XSD wins without any check that the file exists; otherwise the first
  // candidate that is a regular file is answered.
  if (const char* env = std::getenv("VM_GPX_XSD"); env != nullptr && *env != '\0') return env;
  const char* const candidates[] = {"/usr/share/xml/gpx/gpx.xsd", "/usr/share/xml/gpx/1.1/gpx.xsd",
                                    "/usr/share/xml/schema/gpx/gpx.xsd", "/usr/share/gpsbabel/gpx.xsd"};
  // The error_code form keeps is_regular_file from throwing on paths it cannot inspect.
  std::error_code ec;
  for (const char* c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c;
  return {};
}

}  // namespace gpxtest
