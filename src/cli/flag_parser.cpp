/*
 * Turns the words left after the command was found into flag values and positional arguments.
 * Parser::run() steps through them with one shared index and sorts each into long flag, shorthand
 * cluster or argument. Fetching a separate value moves that index on, so the loop does not see the
 * value as a word of its own. Parsing stops at the first error, and flags set before it keep their
 * new values.
 */
#include "cli/flag_parser.h"

#include <string_view>

#include "cli/walk.h"
#include "platform/base/quote.h"

namespace tolvane::cli {
namespace {

// Gives "-h, --help" for a flag with a shorthand and "--page" for one without.
std::string displayName(const Flag& f) {
  if (f.shorthand()) return std::string("-") + f.shorthand() + ", --" + f.name();
  return "--" + f.name();
}

// Puts the flag's name and the rejected value in front of the converter's own description.
Status setValue(Flag& f, std::string_view value) {
  Status st = f.set(value);
  if (st) return st;
  return Error::plain("invalid argument " + quote(value) + " for " + quote(displayName(f)) +
                      " flag: " + st.error().msg);
}

// Keeps references to the command and the words, so both must outlive the parser.
class Parser {
 public:
  Parser(Command& cmd, const std::vector<std::string>& words) : cmd_(cmd), words_(words) {}

  Result<std::vector<std::string>> run() {
    std::vector<std::string> positional;
    for (i_ = 0; i_ < words_.size(); ++i_) {
      const std::string& word = words_[i_];
      if (word == "--") {
        positional.insert(positional.end(), words_.begin() + static_cast<std::ptrdiff_t>(i_ + 1),
                          words_.end());
        break;
      }
      // A positional word leaves this at its default, which counts as success in the check below.
      Status st;
      // The length test guarantees at least one character after the dashes, which parseLong()
      // reads unchecked. A lone "-" fails both tests and becomes an argument.
      if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
        st = parseLong(word);
      } else if (word.size() > 1 && word[0] == '-') {
        st = parseShort(word);
      } else {
        positional.push_back(word);
      }
      if (!st) return st.error();
    }
    return positional;
  }

 private:
  // The word after the current one, if there is one; it is taken whatever it looks like.
  const std::string* nextWord() {
    if (i_ + 1 >= words_.size()) return nullptr;
    return &words_[++i_];
  }

  Status parseLong(const std::string& word) {
    std::string_view name = std::string_view(word).substr(2);
    if (name[0] == '-' || name[0] == '=') return Error::plain("bad flag syntax: " + word);
    // Splits at the first "=", so "--filter=a=1" sets "filter" to "a=1", and "--name=" sets an
    // empty value rather than taking the next word.
    const auto eq = name.find('=');
    const bool inlineValue = eq != std::string_view::npos;
    const std::string_view value = inlineValue ? name.substr(eq + 1) : std::string_view();
    if (inlineValue) name = name.substr(0, eq);

    Flag* f = cmd_.lookupFlag(name);
    if (!f) return Error::plain("unknown flag: --" + std::string(name));
    if (inlineValue) return setValue(*f, value);
    // Must come before nextWord(), or a boolean flag would swallow the argument after it.
    if (f->kind() == FlagKind::Bool) return setValue(*f, "true");
    if (const std::string* next = nextWord()) return setValue(*f, *next);
    return Error::plain("flag needs an argument: --" + std::string(name));
  }

  // Several boolean letters can share one dash. The first letter that needs a value takes the rest
  // of the cluster: if "n" is such a flag, "-n5", "-n=5" and "-n 5" all give "5".
  Status parseShort(const std::string& word) {
    const std::string_view cluster = std::string_view(word).substr(1);
    if (cluster[0] == '=') return Error::plain("bad flag syntax: " + word);
    for (std::size_t j = 0; j < cluster.size(); ++j) {
      const char letter = cluster[j];
      Flag* f = lookupShorthand(cmd_, letter);
      if (!f) {
        return Error::plain("unknown shorthand flag: " + quote(std::string(1, letter)) + " in -" +
                            std::string(cluster));
      }
      // Tested before the kind, so a boolean flag can be given a value too, as in "-h=false".
      if (j + 1 < cluster.size() && cluster[j + 1] == '=')
        return setValue(*f, cluster.substr(j + 2));
      if (f->kind() == FlagKind::Bool) {
        if (Status st = setValue(*f, "true"); !st) return st;
        // Only boolean flags go on to the next letter; every other case returns from inside the
        // loop.
        continue;
      }
      if (j + 1 < cluster.size()) return setValue(*f, cluster.substr(j + 1));
      if (const std::string* next = nextWord()) return setValue(*f, *next);
      return Error::plain("flag needs an argument: " + quote(std::string(1, letter)) + " in -" +
                          std::string(cluster));
    }
    return Status::success();
  }

  Command& cmd_;
  const std::vector<std::string>& words_;
  std::size_t i_ = 0;
};

}  // namespace

Result<std::vector<std::string>> parseFlags(Command& cmd, const std::vector<std::string>& words) {
  return Parser(cmd, words).run();
}

}  // namespace tolvane::cli
