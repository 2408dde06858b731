/*
 * Builds and searches the command tree. Parents own their children and each child points back at
 * its parent, so paths, inherited flags and the output streams are found by climbing towards the
 * root.
 */
#include "cli/command.h"

#include <iostream>

namespace tolvane::cli {

Command::Command(std::string use, std::string shortText, std::string longText)
    : use_(std::move(use)), short_(std::move(shortText)), long_(std::move(longText)) {}

std::string_view Command::name() const {
  std::string_view u = use_;
  const auto space = u.find(' ');
  return space == std::string_view::npos ? u : u.substr(0, space);
}

Command& Command::addCommand(std::unique_ptr<Command> child) {
  // The back pointer is not owning. Children live behind unique_ptr, so references returned here
  // stay valid when the vector grows.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command* Command::findCommand(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name() == name) return c.get();
  }
  return nullptr;
}

Command& Command::root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return *c;
}

std::string Command::commandPath() const {
  std::string path(name());
  for (const Command* c = parent_; c; c = c->parent_) {
    path.insert(0, std::string(c->name()) + " ");
  }
  return path;
}

Flag* Command::lookupFlag(std::string_view name) const {
  if (Flag* f = flags_.lookup(name)) return f;
  // Starts at this command and climbs, so the nearest persistent flag hides one of the same name
  // further up.
  for (const Command* c = this; c; c = c->parent_) {
    if (Flag* f = c->persistent_.lookup(name)) return f;
  }
  return nullptr;
}

std::ostream& Command::out() {
  Command& r = root();
  return r.out_ ? *r.out_ : std::cout;
}

std::ostream& Command::err() {
  Command& r = root();
  return r.err_ ? *r.err_ : std::cerr;
}

Flag& Command::helpFlag() {
  // Looks only at the command's own flags, which makes repeated calls return the one flag bound to
  // helpRequested_.
  if (Flag* f = flags_.lookup("help")) return *f;
  return flags_.addBool("help", &helpRequested_, false, "help for " + std::string(name()))
      .setShorthand('h');
}

}  // namespace tolvane::cli
