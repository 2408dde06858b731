// The Windows operating-system pieces, run under wine in the Linux CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/os.h"
#include "platform/os/wide_text.h"

namespace tolvane::os {
namespace {

// Sets (or removes, for nullptr) one variable for the scope of a test.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name has to outlive the object; the tests pass
  // string literals.
  ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    // 32767 characters is the Windows limit for one variable, terminator included.
    wchar_t old[32767];
    const DWORD n = GetEnvironmentVariableW(name, old, 32767);
    // On success n leaves out the terminator, so exactly n characters are copied. Zero leaves old_
    // unset, and the destructor then removes the variable.
    if (n > 0 && n < 32767) old_ = std::wstring(old, n);
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

TEST(WindowsText, ConvertsBetweenUtf8AndUtf16) {
  const std::string text = "Zo\xc3\xab \xe2\x86\x92 \xf0\x9f\x94\x91";  // Zoë → 🔑
  EXPECT_EQ(widen(text), L"Zo\u00eb \u2192 \U0001F511");
  EXPECT_EQ(narrow(widen(text)), text);
  EXPECT_EQ(narrow(L"caf\u00e9"), "caf\xc3\xa9");
  // A 0xFF byte cannot occur in valid UTF-8. The literals are split because a b right after \xff
  // would be read as a third hex digit of the escape.
  EXPECT_EQ(widen("a\xff"
                  "b"),
            L"a\ufffd"
            L"b");
  EXPECT_EQ(widen(""), L"");
}

TEST(WindowsEnv, ReadsValuesAsUtf8AndTellsUnsetFromEmpty) {
  {
    ScopedEnv v(L"TOLVANE_OS_TEST_VAR", nullptr);
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::nullopt);
  }
  {
    // Windows reports length zero for an empty value as well as for an absent one, so this case
    // pins that the two stay apart.
    ScopedEnv v(L"TOLVANE_OS_TEST_VAR", L"");
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::optional<std::string>(""));
  }
  {
    ScopedEnv v(L"TOLVANE_OS_TEST_VAR", L"Zo\u00eb=\u2192");
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::optional<std::string>("Zo\xc3\xab=\xe2\x86\x92"));
  }
  {
    // Longer than the first buffer the lookup tries.
    const std::wstring longValue(5000, L'v');
    ScopedEnv v(L"TOLVANE_OS_TEST_VAR", longValue.c_str());
    EXPECT_EQ(getEnv("TOLVANE_OS_TEST_VAR"), std::optional<std::string>(std::string(5000, 'v')));
  }
}

TEST(WindowsHome, IsTheUserProfileFolder) {
  {
    ScopedEnv v(L"USERPROFILE", L"C:\\Users\\Zo\u00eb");
    EXPECT_EQ(homeDir().value(), "C:\\Users\\Zo\xc3\xab");
  }
  {
    // HOME means nothing to a Windows program.
    ScopedEnv home(L"HOME", L"C:\\elsewhere");
    // With USERPROFILE empty the real profile folder depends on the machine, so the test asks only
    // for an existing directory that is not the one in HOME.
    ScopedEnv v(L"USERPROFILE", L"");
    const auto profile = homeDir();
    ASSERT_TRUE(profile.ok()) << profile.error().msg;
    EXPECT_NE(profile.value(), "C:\\elsewhere");
    EXPECT_TRUE(std::filesystem::is_directory(widen(profile.value()))) << profile.value();
  }
}

TEST(WindowsOwnPath, IsTheModuleFileNameNormalised) {
  const auto path = executablePath();
  ASSERT_TRUE(path.ok()) << path.error().msg;
  const std::filesystem::path p(widen(path.value()));
  EXPECT_TRUE(p.is_absolute()) << path.value();
  EXPECT_EQ(p.filename(), L"os_windows_test.exe");
  // Equality with the normal form means that no "." or ".." element is left in the path.
  EXPECT_EQ(p, p.lexically_normal());
  EXPECT_TRUE(std::filesystem::is_regular_file(p));
}

}  // namespace
}  // namespace tolvane::os
