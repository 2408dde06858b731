// The streaming renderers must write exactly what the value-based forms write: indented
// JSON, the table (with and without --columns) and the column aligner on any text; and the
// validator must give the kept plain validator's verdict and message.
// Input: an optional --columns text, a NUL byte, then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/json/scan.h"
#include "platform/json/validate_reference.h"
#include "shell/output/column_aligner.h"
#include "shell/output/column_list.h"
#include "shell/output/table.h"
#include "shell/output/table_reference.h"
#include "shell/runtime/render.h"

using namespace tolvane::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view columnsText;
  std::string_view body = input;
  if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
    columnsText = input.substr(0, nul);
    body = input.substr(nul + 1);
  }
  const auto verdict = tolvane::json::validate(body);
  const auto before = tolvane::json::reference::validate(body);
  if (verdict.ok() != before.ok()) std::abort();
  if (!verdict.ok() && verdict.error().msg != before.error().msg) std::abort();

  std::ostringstream out;
  if (!render(body, OutputFormat{}, out).ok() || out.str() != reference::indented(body))
    std::abort();

  for (const auto& columns :
       {splitColumns(columnsText), std::optional<std::vector<std::string>>()}) {
    out.str("");
    const auto st = renderTable(body, columns, out);
    const auto ref = reference::table(body, columns);
    if (st.ok() != ref.ok()) std::abort();
    if (st.ok() && out.str() != ref.value()) std::abort();
    if (!st.ok() && st.error().msg != ref.error().msg) std::abort();
  }

  out.str("");
  OutputWriter w(&out);
  alignColumns(body, w);
  if (!w.finish().ok() || out.str() != reference::align(body)) std::abort();
  return 0;
}
