/*
 * Runs transportSettings on made-up environments. read() wraps a map as the lookup, so the process
 * environment is not touched and each case names just the variables it sets. The tests cover the
 * defaults, one variable at a time with the others left alone, and the full error text for values
 * that cannot be read.
 */
#include "client/transport_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tolvane::client {
namespace {

using std::chrono::milliseconds;

Result<TransportSettings> read(std::map<std::string, std::string> vars) {
  // A name missing from the map gives nullopt while an empty string is passed on as present, so
  // the two cases stay distinct until transportSettings treats them alike.
  return transportSettings([vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  });
}

TEST(TransportSettings, UnsetOrEmptyKeepsTodaysBehaviour) {
  // The first map has no variables and the second sets all three to empty; both must give the same
  // defaults.
  for (const auto& vars :
       {std::map<std::string, std::string>{},
        {{"TOLVANE_DEBUG", ""}, {"TOLVANE_RETRIES", ""}, {"TOLVANE_TIMEOUT", ""}}}) {
    auto s = read(vars);
    ASSERT_TRUE(s) << s.error().msg;
    EXPECT_FALSE(s->trace);
    EXPECT_EQ(s->retries, 0);
    EXPECT_EQ(s->timeout, milliseconds(30000));
  }
}

TEST(TransportSettings, ReadsEachVariable) {
  const struct {
    const char* name;
    const char* value;
    bool trace;
    int retries;
    long long timeoutMs;
  } cases[] = {
      {"TOLVANE_DEBUG", "1", true, 0, 30000},      {"TOLVANE_DEBUG", "api", true, 0, 30000},
      {"TOLVANE_DEBUG", "0", false, 0, 30000},     {"TOLVANE_RETRIES", "3", false, 3, 30000},
      {"TOLVANE_RETRIES", "0", false, 0, 30000},   {"TOLVANE_TIMEOUT", "90s", false, 0, 90000},
      {"TOLVANE_TIMEOUT", "2m", false, 0, 120000}, {"TOLVANE_TIMEOUT", "0", false, 0, 0},
  };
  // All three fields are checked in each case, which also shows that setting one variable leaves
  // the other two at their defaults. A plain "0" is accepted as a timeout although it has no unit.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    auto s = read({{c.name, c.value}});
    ASSERT_TRUE(s) << s.error().msg;
    EXPECT_EQ(s->trace, c.trace);
    EXPECT_EQ(s->retries, c.retries);
    EXPECT_EQ(s->timeout.count(), c.timeoutMs);
  }
}

TEST(TransportSettings, ABadValueIsAnErrorNamingTheVariable) {
  const struct {
    const char* name;
    const char* value;
    const char* message;
  } cases[] = {
      {"TOLVANE_TIMEOUT", "90",
       "TOLVANE_TIMEOUT is \"90\": missing unit after 90 (use h, m, s or "
       "ms); use a duration such as 90s or 2m, or 0 for no limit"},
      {"TOLVANE_TIMEOUT", "soon",
       "TOLVANE_TIMEOUT is \"soon\": expected a number at soon; use a "
       "duration such as 90s or 2m, or 0 for no limit"},
      {"TOLVANE_RETRIES", "-1",
       "TOLVANE_RETRIES is \"-1\": use a whole number of retries, such "
       "as 3, or 0 for none"},
      {"TOLVANE_RETRIES", "3x",
       "TOLVANE_RETRIES is \"3x\": use a whole number of retries, such "
       "as 3, or 0 for none"},
      {"TOLVANE_RETRIES", "99999999999",
       "TOLVANE_RETRIES is \"99999999999\": use a whole number "
       "of retries, such as 3, or 0 for none"},
      {"TOLVANE_DEBUG", "verbose",
       "TOLVANE_DEBUG is \"verbose\": use 1 (or api) to trace API "
       "requests on standard error, or 0"},
  };
  // The whole message is compared, including the quoted value and the duration parser's own words.
  // "90" fails for want of a unit, and "99999999999" has eleven digits, one more than retryCount
  // accepts.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    auto s = read({{c.name, c.value}});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().msg, c.message);
  }
}

}  // namespace
}  // namespace tolvane::client
