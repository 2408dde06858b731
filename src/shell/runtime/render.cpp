/*
 * Picks how an answer's body reaches the output stream: as a table, as indented JSON, or unchanged
 * when it does not validate. respond() checks the status first and leaves `out` untouched for
 * error answers.
 */
#include "shell/runtime/render.h"

#include "platform/json/scan.h"
#include "shell/output/column_list.h"
#include "shell/output/output_writer.h"
#include "shell/output/table.h"
#include "shell/runtime/indented_stream.h"

namespace tolvane::shell {

Status render(std::string_view body, const OutputFormat& format, std::ostream& out) {
  if (format.format == "table") return renderTable(body, splitColumns(format.columns), out);
  OutputWriter w(&out);
  // writeIndentedStream takes only text that validate accepted, so this check has to come first.
  if (!json::validate(body).ok()) {
    // Not JSON (empty, HTML, plain text): shown as the server sent it.
    w.write(body);
    w.write("\n");
    return w.finish();
  }
  writeIndentedStream(body, w);
  return w.finish();
}

Status respond(int status, std::string_view body, const OutputFormat& format, std::ostream& out) {
  if (status < 400) return render(body, format, out);
  return apiFailure(status, body);
}

}  // namespace tolvane::shell
