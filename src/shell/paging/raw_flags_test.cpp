#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/paging/paging.h"

namespace tolvane::shell {
namespace {

// tool list / tool aggregate / tool get, each with its own raw flag storage: parses a command
// line and keeps the storage of the leaf it ran.
class Tree {
 public:
  Tree() : root_("tool") {
    root_.setOutput(out_);
    root_.setErrorOutput(err_);
    for (const char* name : {"list", "aggregate", "get"}) {
      cli::Command& c = root_.addCommand(std::make_unique<cli::Command>(name));
      RawFlags& raw = raw_[name];
      if (std::string(name) != "get") listFlags(c, raw, std::string(name) == "list");
      c.setAction([this, &raw](cli::Command&, const std::vector<std::string>&) {
        ran_ = &raw;
        return Status::success();
      });
    }
  }

  // The flag storage of the leaf the command line ran.
  RawFlags& run(const std::vector<std::string>& args) {
    Status s = cli::execute(root_, args);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().msg);
    return *ran_;
  }
  cli::Command& leaf(std::string_view name) { return *root_.findCommand(name); }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  cli::Command root_;
  std::map<std::string, RawFlags> raw_;
  RawFlags* ran_ = nullptr;
};

// The URL after the passthrough editor of the given flags, or the editor's error.
Result<std::string> edited(const RawFlags& raw, std::string url) {
  http::Request request{"GET", std::move(url), {}, std::nullopt};
  const api::RequestEditorFn editor = passthrough(raw);
  if (Status s = editor(api::Context{}, request); !s) return s.error();
  return request.url;
}

TEST(ListFlagsTest, DefinesTheRawFlagsWithTheirHelp) {
  Tree t;
  const cli::FlagSet& list = t.leaf("list").flags();
  ASSERT_NE(list.lookup("all"), nullptr);
  EXPECT_EQ(list.lookup("all")->kind(), cli::FlagKind::Bool);
  EXPECT_EQ(list.lookup("all")->help(), "Fetch every page and emit one combined list");
  EXPECT_EQ(list.lookup("filter")->kind(), cli::FlagKind::StringArray);
  EXPECT_EQ(list.lookup("filter")->help(),
            "Raw filter as <field>_<predicate>=<value>, repeatable -- for predicates this "
            "command has no flag for");
  EXPECT_EQ(list.lookup("sort")->kind(), cli::FlagKind::String);
  EXPECT_EQ(list.lookup("sort")->help(), "Sort as `<field> asc` or `<field> desc`");

  const cli::FlagSet& aggregate = t.leaf("aggregate").flags();
  EXPECT_EQ(aggregate.lookup("all"), nullptr);
  EXPECT_NE(aggregate.lookup("filter"), nullptr);
  EXPECT_NE(aggregate.lookup("sort"), nullptr);
}

TEST(WantAllTest, OnlyAGivenTrueAllCounts) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{"list"}, false},
      {{"list", "--all"}, true},
      {{"list", "--all=true"}, true},
      {{"list", "--all=false"}, false},
      {{"list", "--all", "--all=0"}, false},
      {{"aggregate"}, false},
      {{"get"}, false},
  };
  for (const auto& [args, want] : cases) {
    Tree t;
    EXPECT_EQ(wantAll(t.run(args)), want) << args.back();
  }
}

TEST(PassthroughTest, RewritesTheQuery) {
  struct Case {
    std::vector<std::string> args;
    std::string url;
    std::string want;
  };
  const std::string base = "https://portal.example/rest/v1/accounts";
  const std::vector<Case> cases = {
      // Split at the first "=" only.
      {{"list", "--filter", "name_cont=a=b"}, base, base + "?q%5Bname_cont%5D=a%3Db"},
      // Repeated keys keep command-line order, after what the builder sent.
      {{"list", "--filter", "state_eq=open", "--filter", "state_eq=closed"},
       base + "?q%5Bstate_eq%5D=new",
       base + "?q%5Bstate_eq%5D=new&q%5Bstate_eq%5D=open&q%5Bstate_eq%5D=closed"},
      // --sort replaces the typed --s value.
      {{"list", "--sort", "id desc"}, base + "?q%5Bs%5D=name+asc", base + "?q%5Bs%5D=id+desc"},
      // Keys sorted; everything re-escaped by form rules, commas included.
      {{"aggregate", "--filter", "id_eq=1"},
       base + "?per_page=50&include=a,b&q%5Bname_search%5D=an%20na",
       base + "?include=a%2Cb&per_page=50&q%5Bid_eq%5D=1&q%5Bname_search%5D=an+na"},
      // Empty value, empty predicate text, bytes that need escaping.
      {{"list", "--filter", "x_eq=", "--filter", "=v", "--filter", "é_eq=ü&/"},
       base,
       base + "?q%5B%5D=v&q%5Bx_eq%5D=&q%5B%C3%A9_eq%5D=%C3%BC%26%2F"},
      // An empty --sort is no sort at all.
      {{"list", "--sort", "", "--filter", "a_eq=1"},
       base + "?q%5Bs%5D=x",
       base + "?q%5Ba_eq%5D=1&q%5Bs%5D=x"},
  };
  for (const Case& c : cases) {
    Tree t;
    auto url = edited(t.run(c.args), c.url);
    ASSERT_TRUE(url.ok()) << url.error().msg;
    EXPECT_EQ(url.value(), c.want) << c.args.back();
  }
}

TEST(PassthroughTest, LeavesTheRequestUntouchedWithoutRawValues) {
  // Order and escaping exactly as the builder wrote them.
  const std::string url = "https://portal.example/rest/v1/x?b=2&a=%2c1,2&c=%20+&d";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"list", "--all", "--sort", ""}, {"get", "id"}}) {
    Tree t;
    auto got = edited(t.run(args), url);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), url) << args.front();
  }
}

TEST(PassthroughTest, FilterWithoutEqualsFailsBeforeSending) {
  Tree t;
  auto url = edited(t.run({"list", "--filter", "a_eq=1", "--filter", "oops"}),
                    "https://portal.example/rest/v1/x?page=1");
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error().msg, R"(--filter "oops": expected <field>_<predicate>=<value>)");
}

TEST(PassthroughTest, ReadsTheFlagsWhenCreated) {
  Tree t;
  RawFlags& list = t.run({"list", "--filter", "a_eq=1"});
  const api::RequestEditorFn editor = passthrough(list);
  ASSERT_TRUE(t.leaf("list").flags().lookup("filter")->set("b_eq=2").ok());
  http::Request request{"GET", "http://h/p", {}, std::nullopt};
  ASSERT_TRUE(editor(api::Context{}, request).ok());
  EXPECT_EQ(request.url, "http://h/p?q%5Ba_eq%5D=1");
}

}  // namespace
}  // namespace tolvane::shell
