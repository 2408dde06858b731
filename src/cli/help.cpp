// The help and usage layout. Computed only when shown, so building the tree stays cheap.
#include <algorithm>
#include <string_view>

#include "cli/command.h"
#include "cli/flag_help.h"

namespace tolvane::cli {

// The placeholder is the first back-quoted part of the help; back quotes are not shown.
FlagHelp flagHelp(const Flag& f) {
  // A lone back quote opens nothing: `close` stays npos, so the help is kept whole and the type
  // name serves as placeholder.
  FlagHelp parts;
  const std::string& help = f.help();
  const auto open = help.find('`');
  const auto close = open == std::string::npos ? std::string::npos : help.find('`', open + 1);
  if (close == std::string::npos) {
    parts.text = help;
    parts.placeholder = std::string(f.typeName());
  } else {
    parts.placeholder = help.substr(open + 1, close - open - 1);
    // Every back quote is dropped, not just the first pair. "Sort as `<field> asc` or `<field>
    // desc`" gives the placeholder "<field> asc" and a text with no back quotes left.
    for (char c : help) {
      if (c != '`') parts.text += c;
    }
  }
  // A bool flag shows no value after its name, even when its help quotes a word; the word itself
  // stays in the text.
  if (f.kind() == FlagKind::Bool) parts.placeholder.clear();
  return parts;
}

namespace {

// Least width of the command name column. A longer name widens it, and one more space always
// follows the column.
constexpr std::size_t kMinNamePadding = 11;
// Spaces between the longest flag column entry and the help texts.
constexpr std::size_t kHelpGap = 3;

// The result is a view into `s`, so the text behind it must outlive the result. Text of nothing
// but whitespace gives an empty view.
std::string_view trimRight(std::string_view s) {
  const auto end = s.find_last_not_of(" \t\r\n\v\f");
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Takes its own copy of the list because it sorts it. The first pass builds each left part and
// finds the widest; only then can the second pass pad them all to one column.
std::string flagBlock(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(),
            [](const Flag* a, const Flag* b) { return a->name() < b->name(); });
  std::vector<std::string> leads;
  std::vector<FlagHelp> parts;
  std::size_t width = 0;
  for (const Flag* f : flags) {
    // Without a shorthand the lead is six spaces, the width of "  -h, ", so the long names line
    // up. The explicit std::string makes adding the char an append and not pointer arithmetic.
    std::string lead = f->shorthand() ? std::string("  -") + f->shorthand() + ", --" + f->name()
                                      : "      --" + f->name();
    parts.push_back(flagHelp(*f));
    if (!parts.back().placeholder.empty()) lead += " " + parts.back().placeholder;
    width = std::max(width, lead.size());
    leads.push_back(std::move(lead));
  }
  // No lead is wider than `width`, so the subtraction below cannot wrap. With "      --filter
  // stringArray" (26) as the widest, help starts after 29 characters.
  const std::size_t column = width + kHelpGap;
  std::string block;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    block += leads[i];
    block.append(column - leads[i].size(), ' ');
    // Later lines of a multi-line help text stay in the help column.
    for (char c : parts[i].text) {
      block += c;
      if (c == '\n') block.append(column, ' ');
    }
    if (!flags[i]->defaultText().empty()) block += " (default " + flags[i]->defaultText() + ")";
    block += '\n';
  }
  // Drops the newline of the last row, since the caller adds its own separators. A copy is
  // returned because the view points into the local `block`.
  return std::string(trimRight(block));
}

std::vector<const Command*> visibleChildren(const Command& cmd) {
  std::vector<const Command*> out;
  for (const auto& c : cmd.commands()) {
    if (!c->hidden()) out.push_back(c.get());
  }
  std::sort(out.begin(), out.end(),
            [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return out;
}

}  // namespace

std::string Command::usageText() {
  // Runs before the flag lists are read, so that the help flag is among them.
  helpFlag();
  const auto children = visibleChildren(*this);
  std::string s = "Usage:";
  if (hasAction()) {
    s += "\n  ";
    if (parent_) s += parent_->commandPath() + " ";
    // The full use text, arguments included, appears only here; the paths of parents and of the
    // [command] line come from commandPath().
    s += use_ + " [flags]";
  }
  if (!children.empty()) s += "\n  " + commandPath() + " [command]";

  if (!children.empty()) {
    std::size_t pad = kMinNamePadding;
    for (const Command* c : children) pad = std::max(pad, c->name().size());
    s += "\n\nAvailable Commands:";
    for (const Command* c : children) {
      s += "\n  ";
      s += c->name();
      s.append(pad - c->name().size(), ' ');
      s += " " + c->shortText();
    }
  }

  std::vector<const Flag*> local;
  for (const auto& f : flags_.all()) local.push_back(f.get());
  // A command's own persistent flags count as local to it; only those of its ancestors go under
  // Global Flags.
  for (const auto& f : persistent_.all()) local.push_back(f.get());
  std::vector<const Flag*> inherited;
  for (const Command* c = parent_; c; c = c->parent_) {
    for (const auto& f : c->persistent_.all()) {
      // A nearer flag of the same name hides this one.
      if (lookupFlag(f->name()) == f.get()) inherited.push_back(f.get());
    }
  }
  if (!local.empty()) s += "\n\nFlags:\n" + flagBlock(std::move(local));
  if (!inherited.empty()) s += "\n\nGlobal Flags:\n" + flagBlock(std::move(inherited));

  if (!children.empty()) {
    s += "\n\nUse \"" + commandPath() + " [command] --help\" for more information about a command.";
  }
  s += '\n';
  return s;
}

std::string Command::helpText() {
  const std::string_view description = trimRight(long_.empty() ? short_ : long_);
  std::string s;
  if (!description.empty()) {
    s += description;
    s += "\n\n";
  }
  return s + usageText();
}

}  // namespace tolvane::cli
