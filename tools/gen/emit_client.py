"""Writes src/api/client.gen.h and src/api/client.gen.cpp: records, request builders, the
client interface and the client's operation methods. Encoding itself lives in the hand-written
helpers of src/api/encoding.h, so each operation here is a few lines of one pattern."""

from cpp import BANNER, camel, field_decl, quote, wrap

EDITORS = "const RequestEditorFns& editors"


def path_args(op):
    return [f"const std::string& {camel(p)}" for p in op.path_params]


def builder_args(op):
    args = ["const std::string& server"] + path_args(op)
    if op.query is not None:
        args.append(f"const {op.params_record}* params")
    elif op.body is not None:
        args.append(f"const {op.name}& body")
    return args


def raw_builder_args(op):
    return ["const std::string& server"] + path_args(op) + [
        "const std::string& contentType", "std::string body"]


def method_args(op, with_body=False):
    args = ["const Context& ctx"] + path_args(op)
    if with_body:
        args += ["const std::string& contentType", "std::string body"]
    elif op.query is not None:
        args.append(f"const {op.params_record}* params")
    elif op.body is not None:
        # Qualified: inside the client the bare name is the operation, not the record.
        args.append(f"api::{op.name} body")
    return args + [EDITORS]


def methods(api):
    """(name, op, with_body) for every client method, in ascending byte order of names."""
    out = []
    for op in api.operations:
        out.append((op.name, op, False))
        if op.body is not None:
            out.append((op.name + "WithBody", op, True))
    return sorted(out, key=lambda m: m[0].encode())


def record(name, members, comment=None):
    lines = []
    for m in members:
        if m.kind == "enum":
            lines += [f"struct {m.enum_type} {{", "  std::string value;", "};", ""]
    if comment:
        lines.append(f"// {comment}")
    lines.append(f"struct {name} {{")
    lines += ["  " + field_decl(m) for m in members]
    lines += ["};", ""]
    return lines


def header(api):
    out = [BANNER,
           "// Records, request builders and operations of the portal API client.",
           "#pragma once", "",
           "#include <cstdint>", "#include <memory>", "#include <optional>",
           "#include <string>", "#include <vector>", "",
           '#include "api/core.h"', '#include "platform/base/result.h"',
           '#include "platform/http/http.h"', '#include "platform/json/json.h"',
           '#include "platform/time/rfc3339.h"', "",
           "namespace tolvane::api {", ""]
    for rec in api.schemas:
        out += record(rec.name, rec.members)
    for op in api.operations:
        if op.query is not None:
            out += record(op.params_record, op.query, f"Query of {op.method} {op.path}")
        if op.body is not None:
            out += record(op.name, op.body, f"JSON body of {op.method} {op.path}")

    out.append("// Request builders: encode the arguments, send nothing.")
    for op in api.operations:
        out += wrap(0, f"Result<http::Request> New{op.name}Request", builder_args(op), ";")
        if op.body is not None:
            out += wrap(0, f"Result<http::Request> New{op.name}RequestWithBody",
                        raw_builder_args(op), ";")
    out.append("")

    out += ["// Every operation of the API; `Client` sends them, tests may stand in for it.",
            "class ClientInterface {", " public:", "  virtual ~ClientInterface() = default;"]
    for name, op, with_body in methods(api):
        args = method_args(op, with_body)
        args[-1] += " = {}"
        out += wrap(2, f"virtual Result<http::Response> {name}", args, " = 0;")
    out += ["};", ""]

    out += ["// Builds each request, runs the editors (client ones first), then sends it.",
            "struct Client : ClientInterface {",
            "  std::string Server;  // ends with '/' once built by NewClient",
            "  std::shared_ptr<HttpRequestDoer> Client;",
            "  RequestEditorFns RequestEditors;", ""]
    for name, op, with_body in methods(api):
        args = method_args(op, with_body)
        args[-1] += " = {}"
        out += wrap(2, f"Result<http::Response> {name}", args, " override;")
    out += ["", " private:"]
    out += wrap(2, "Result<http::Response> send",
                ["const Context& ctx", "Result<http::Request> request", EDITORS], ";")
    out += ["};", "", "}  // namespace tolvane::api", ""]
    return "\n".join(out)


def path_expr(op):
    """"/rest/v1/sites/" + pathParam(siteId) + "/areas/" + pathParam(id)"""
    parts = []
    literal = ""
    for seg in op.path.split("/")[1:]:
        literal += "/"
        if seg.startswith("{"):
            parts.append(quote(literal))
            parts.append(f"pathParam({camel(seg[1:-1])})")
            literal = ""
        else:
            literal += seg
    if literal:
        parts.append(quote(literal))
    return " + ".join(parts)


def query_encoder(op):
    lines = [f"std::optional<std::string> encode(const {op.params_record}* p) {{",
             "  if (p == nullptr) return std::nullopt;", "  Query q;"]
    for m in op.query:
        call = "add" if m.explode else "addJoined"
        lines.append(f"  q.{call}({quote(m.key)}, p->{m.name});")
    lines += ["  return q.str();", "}", ""]
    return lines


def body_encoder(op):
    lines = [f"Result<std::string> encode(const {op.name}& b) {{", "  JsonBody w;"]
    for m in op.body:
        lines.append(f"  w.add({quote(m.key)}, b.{m.name});")
    lines += ["  return std::move(w).finish();", "}", ""]
    return lines


def builders(op):
    path_names = [camel(p) for p in op.path_params]
    lines = wrap(0, f"Result<http::Request> New{op.name}Request", builder_args(op), " {")
    if op.body is not None:
        lines += ["  auto json = encode(body);", "  if (!json.ok()) return json.error();"]
        lines += wrap(2, f"return New{op.name}RequestWithBody",
                      ["server"] + path_names + ['"application/json"', "std::move(json).value()"],
                      ";")
        lines += ["}", ""]
        lines += wrap(0, f"Result<http::Request> New{op.name}RequestWithBody",
                      raw_builder_args(op), " {")
        lines += wrap(2, "return newRequestWithBody",
                      [quote(op.method), "server", path_expr(op), "contentType",
                       "std::move(body)"], ";")
    else:
        args = [quote(op.method), "server", path_expr(op)]
        if op.query is not None:
            args.append("encode(params)")
        lines += wrap(2, "return newRequest", args, ";")
    lines += ["}", ""]
    return lines


def method_body(name, op, with_body):
    lines = wrap(0, f"Result<http::Response> Client::{name}",
                 [a.replace(" = {}", "") for a in method_args(op, with_body)], " {")
    path_names = [camel(p) for p in op.path_params]
    if with_body:
        builder = f"New{op.name}RequestWithBody"
        args = ["Server"] + path_names + ["contentType", "std::move(body)"]
    else:
        builder = f"New{op.name}Request"
        args = ["Server"] + path_names
        if op.query is not None:
            args.append("params")
        elif op.body is not None:
            args.append("body")
    call = f"{builder}({', '.join(args)})"
    lines += wrap(2, "return send", ["ctx", call, "editors"], ";")
    lines += ["}", ""]
    return lines


def source(api):
    out = [BANNER, '#include "api/client.gen.h"', "", "#include <utility>", "",
           '#include "api/encoding.h"', "", "namespace tolvane::api {", "",
           "namespace {", ""]
    for op in api.operations:
        if op.query is not None:
            out += query_encoder(op)
        if op.body is not None:
            out += body_encoder(op)
    out += ["}  // namespace", ""]
    for op in api.operations:
        out += builders(op)
    for name, op, with_body in methods(api):
        out += method_body(name, op, with_body)
    out += wrap(0, "Result<http::Response> Client::send",
                ["const Context& ctx", "Result<http::Request> request", EDITORS], " {")
    out += ["  return sendRequest(Client.get(), RequestEditors, ctx, std::move(request), editors);",
            "}", "", "}  // namespace tolvane::api", ""]
    return "\n".join(out)
