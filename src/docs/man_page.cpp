/*
 * Turns a command tree into manual pages in roff, one for the root and one for each visible
 * command below it. manPages() starts collect(), which adds a command's page before those of its
 * children; page() joins the sections that the helpers return as strings. Text from the commands
 * passes through escape() while the markup around it is added raw, so each piece must be escaped
 * exactly once. Commands and flags are sorted by name, so the output does not depend on the order
 * in which they were added.
 */
#include "docs/man_page.h"

#include <algorithm>
#include <initializer_list>

#include "cli/flag_help.h"
#include "config/config_file.h"

namespace tolvane::docs {
namespace {

// A command path "a b c" becomes "a-b-c". Headings, cross references and ManPage names all use
// this form, so they agree.
std::string pageName(const cli::Command& cmd) {
  std::string name = cmd.commandPath();
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

// Text for a roff line: backslashes doubled, '-' kept from hyphenation, and a leading '.' or
// '\'' made harmless so it cannot start a request.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Only the start of the text is checked, so text of several lines has to be split first, as
  // paragraphs() does. The inserted \& prints nothing but keeps the character from being first on
  // the line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The views may point at temporaries such as the result of bold(): these live until the caller's
// full expression ends, by which time the text has been copied.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// Escapes its argument, so callers pass plain text; escaping beforehand would make the escapes
// themselves show up on the page.
std::string bold(std::string_view text) {
  return cat({"\\fB", escape(text), "\\fR"});
}
std::string italic(std::string_view text) {
  return cat({"\\fI", escape(text), "\\fR"});
}

// Paragraphs of a help text; lines indented by two spaces (examples) are kept as typed.
std::string paragraphs(std::string_view text) {
  std::string out;
  bool inExample = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Needs a character after the two spaces: a line of just two spaces counts as ordinary text.
    const bool example = line.size() > 2 && line.substr(0, 2) == "  ";
    // Markup is written only where the kind of line changes, so neighbouring example lines share
    // one unfilled, indented block. An empty line ends the block, and the next example line opens
    // a new one.
    if (example != inExample) {
      out += example ? ".PP\n.RS 4\n.nf\n" : ".fi\n.RE\n";
      inExample = example;
    }
    if (example) {
      out += escape(line.substr(2));
      out += '\n';
    } else if (line.empty()) {
      out += ".PP\n";
    } else {
      out += escape(line);
      out += '\n';
    }
  }
  // Text that ends in an example would otherwise leave filling off and the indent on for the
  // sections that follow.
  if (inExample) out += ".fi\n.RE\n";
  return out;
}

// The pointers are borrowed from cmd, so the result must not outlive the command tree.
std::vector<cli::Command*> visibleChildren(const cli::Command& cmd) {
  std::vector<cli::Command*> out;
  for (const auto& c : cmd.commands()) {
    if (!c->hidden()) out.push_back(c.get());
  }
  std::sort(out.begin(), out.end(),
            [](const cli::Command* a, const cli::Command* b) { return a->name() < b->name(); });
  return out;
}

// Takes the vector by value because it sorts it.
std::string flagList(std::vector<const cli::Flag*> flags) {
  std::sort(flags.begin(), flags.end(),
            [](const cli::Flag* a, const cli::Flag* b) { return a->name() < b->name(); });
  std::string out;
  for (const cli::Flag* f : flags) {
    const cli::FlagHelp help = cli::flagHelp(*f);
    out += ".TP\n";
    if (f->shorthand()) out += cat({bold(std::string(1, '-') + f->shorthand()), ", "});
    out += bold(cat({"--", f->name()}));
    if (!help.placeholder.empty()) out += cat({" ", italic(help.placeholder)});
    out += cat({"\n", escape(help.text)});
    if (!f->defaultText().empty()) out += cat({" (default ", escape(f->defaultText()), ")"});
    // Avoids saying it twice when the help text already contains "required"; the search is
    // case-sensitive.
    if (f->required() && help.text.find("required") == std::string::npos) out += " Required.";
    out += "\n";
  }
  return out;
}

std::string synopsis(const cli::Command& cmd, bool hasChildren) {
  std::string out = ".SH SYNOPSIS\n";
  const std::string path = cmd.commandPath();
  if (cmd.hasAction()) {
    // The name line after the command's name: its arguments, such as <id>.
    const std::string& use = cmd.use();
    const auto space = use.find(' ');
    out += bold(path);
    // With a use line of "get <id>", the part after the first space, "<id>", is set in italics.
    if (space != std::string::npos) out += cat({" ", italic(use.substr(space + 1))});
    out += " [flags]\n";
    // Without the break, roff would fill both forms into one line.
    if (hasChildren) out += ".br\n";
  }
  if (hasChildren) out += cat({bold(path), " ", italic("command"), " [flags]\n"});
  return out;
}

// Already roff, so it is appended without escape(). The codes are fixed text and do not follow a
// change elsewhere.
constexpr std::string_view kExitStatus =
    ".SH EXIT STATUS\n"
    ".TP\n0\nSuccess, or help was shown.\n"
    ".TP\n2\nThe portal rejected the request (HTTP 400 or 422).\n"
    ".TP\n3\nThe API key was refused (HTTP 401 or 403).\n"
    ".TP\n4\nThe record was not found (HTTP 404).\n"
    ".TP\n1\nAny other failure.\n";

// The root page carries the program's own `help environment` topic, so the manual and the
// program can never list different variables; the other pages point there.
std::string environment(cli::Command& cmd) {
  const std::string program(cmd.root().name());
  if (cmd.parent()) {
    // Unhyphenated, so the command stays whole for copying.
    return cat({".SH ENVIRONMENT\n.nh\nThe variables listed in ", bold(program), "(1) and by ",
                bold(cat({program, " help environment"})), ".\n.hy\n"});
  }
  for (const cli::HelpTopic& topic : cmd.helpTopics()) {
    if (topic.name != "environment") continue;
    std::string out = ".SH ENVIRONMENT\n.nf\n";
    std::string_view text = topic.text;
    while (!text.empty()) {
      const auto end = text.find('\n');
      // Each line is escaped on its own, because escape() guards only the first character against
      // being read as a request.
      out += cat({escape(text.substr(0, end)), "\n"});
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out + ".fi\n";
  }
  // A root without an "environment" topic gets no such section at all.
  return "";
}

std::string files() {
  std::string out = ".SH FILES\n.TP\n";
  const std::string base(config::kConfigBaseName);
  // Uses the search's own list, so names and order here follow any change to kConfigExtensions.
  for (const auto ext : config::kConfigExtensions) {
    out += cat({escape(cat({"~/", base, ".", ext})), ", "});
  }
  out += cat({escape(cat({"~/", base})), "\n"});
  out +=
      "The configuration, keys api_url and api_key; the first of these names that exists is "
      "read, as YAML whatever its extension. \\fB\\-\\-config\\fR names another file, read by "
      "its extension.\n";
  return out;
}

ManPage page(cli::Command& cmd, std::string_view version) {
  // Comes before the flags are gathered; its result is not used, so the call matters only for its
  // effect on cmd.
  cmd.helpFlag();
  const auto children = visibleChildren(cmd);
  const std::string name = pageName(cmd);
  std::string upper = name;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

  std::string t = cat({".TH \"", escape(upper), "\" \"1\" \"\" \"", escape(cmd.root().name()), " ",
                       escape(version), "\" \"User Commands\"\n"});
  t += cat({".SH NAME\n", escape(name), " \\- ", escape(cmd.shortText()), "\n"});
  t += synopsis(cmd, !children.empty());
  t += ".SH DESCRIPTION\n";
  // Falls back to the short text when a command has no long one.
  t += paragraphs(cmd.longText().empty() ? cmd.shortText() : cmd.longText());

  if (!children.empty()) {
    t += ".SH COMMANDS\n";
    for (const cli::Command* c : children) {
      t += cat({".TP\n", bold(c->name()), "\n", escape(c->shortText()), " See ", bold(pageName(*c)),
                "(1).\n"});
    }
  }
  std::vector<const cli::Flag*> local;
  for (const auto& f : cmd.flags().all()) local.push_back(f.get());
  for (const auto& f : cmd.persistentFlags().all()) local.push_back(f.get());
  std::vector<const cli::Flag*> inherited;
  for (const cli::Command* c = cmd.parent(); c; c = c->parent()) {
    for (const auto& f : c->persistentFlags().all()) {
      // Keeps an ancestor's flag only if its name resolves to that very flag from cmd. A flag
      // hidden by a nearer one of the same name is left out.
      if (cmd.lookupFlag(f->name()) == f.get()) inherited.push_back(f.get());
    }
  }
  if (!local.empty()) t += cat({".SH OPTIONS\n", flagList(std::move(local))});
  if (!inherited.empty()) t += cat({".SH GLOBAL OPTIONS\n", flagList(std::move(inherited))});
  t += kExitStatus;
  t += environment(cmd);
  t += files();

  // The parent comes first, then the children in name order; each entry but the last ends with a
  // comma.
  std::vector<std::string> related;
  if (cmd.parent()) related.push_back(pageName(*cmd.parent()));
  for (const cli::Command* c : children) related.push_back(pageName(*c));
  if (!related.empty()) {
    t += ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < related.size(); ++i) {
      t += cat({bold(related[i]), "(1)", i + 1 < related.size() ? ",\n" : "\n"});
    }
  }
  return {name, std::move(t)};
}

void collect(cli::Command& cmd, std::string_view version, std::vector<ManPage>& out) {
  out.push_back(page(cmd, version));
  // A hidden command is skipped together with everything below it. The root is not tested, so it
  // gets a page even when hidden.
  for (cli::Command* c : visibleChildren(cmd)) collect(*c, version, out);
}

}  // namespace

std::vector<ManPage> manPages(cli::Command& root, std::string_view version) {
  std::vector<ManPage> out;
  collect(root, version, out);
  return out;
}

}  // namespace tolvane::docs
