// Deeply nested JSON and what the program prints for it, made here rather than by the
// code under test.
#pragma once

#include <cstddef>
#include <string>

namespace tolvane::testing {

// Nesting `depth` levels deep around the number 1, each level an array ('a', "[x]") or an
// object ('o', {"k":x,"a":true}, whose members come out in the other order), in the
// forms the body, the indented output and a table cell take.
struct Nesting {
  std::string levels;  // outermost first
  char at(std::size_t d) const { return levels[d % levels.size()]; }

  std::string body(std::size_t depth) const {
    std::string s;
    for (std::size_t d = 0; d < depth; ++d) s += at(d) == 'a' ? "[" : "{\"k\":";
    s += '1';
    for (std::size_t d = depth; d-- > 0;) s += at(d) == 'a' ? "]" : ",\"a\":true}";
    return s;
  }
  std::string indented(std::size_t depth) const {
    const auto line = [](std::string& s, std::size_t d) {
      s += '\n';
      s.append(2 * d, ' ');
    };
    std::string s;
    // At most three lines a level; untouched pages of the reserve cost no memory.
    s.reserve(3 * depth * (depth + 1) + 32 * depth + 2);
    for (std::size_t d = 0; d < depth; ++d) {
      s += at(d) == 'a' ? "[" : "{";
      line(s, d + 1);
      if (at(d) == 'o') {
        s += "\"a\": true,";
        line(s, d + 1);
        s += "\"k\": ";
      }
    }
    s += '1';
    for (std::size_t d = depth; d-- > 0;) {
      line(s, d);
      s += at(d) == 'a' ? "]" : "}";
    }
    return s + '\n';
  }
  std::string cell(std::size_t depth) const {
    std::string s;
    for (std::size_t d = 0; d < depth; ++d) s += at(d) == 'a' ? "[" : "map[a:true k:";
    s += '1';
    s.append(depth, ']');
    return s;
  }
};

}  // namespace tolvane::testing
