"""A client generated from the API description works against the real portal.

The description's types are generated with openapi-typescript, and a workflow written here
from the description calls every operation through openapi-fetch: for every kind its lists
(a filter, a sort, pages followed by X-Next-Page), aggregates and gets, then its creates,
updates, actions (reading the new `secret` and `pin_code`) and deletes. `tsc --strict` must
accept the workflow against the generated types, so a member, a parameter or an answer the
description leaves out is a type error; node then runs it against a live tolvane-portal.
The tools are the pinned ones scripts/setup.sh --test installs into .cache/ts-client.

    client_workflow_test.py <source root> <tolvane-portal>
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

import yaml

TIME = "2026-07-01T08:00:00Z"
SITE = "site-1"


def ts(value):
    return json.dumps(value)


def kind_of(group):
    return group.replace("-", "_")


def first_eq_filter(op, shape):
    """A plain-text eq filter on a field of the record, for a list to filter by."""
    for p in op.get("parameters", []):
        m = re.fullmatch(r"q\[(\w+)_eq\]", p.get("name", ""))
        if m and m.group(1) in shape and p["schema"] == {"type": "string"}:
            return m.group(1)
    return None


def body_value(key, schema):
    if key.endswith("_id"):
        return f"ids[{ts(kind_of(key[:-3] + 's'))}]"
    if schema.get("format") == "date-time":
        return ts(TIME)
    if schema.get("type") == "integer":
        return "1"
    if "email" in key:
        return ts("client@example.com")
    if key == "url":
        return ts("https://hooks.example.com/client")
    return ts("Client workflow")


def body_of(op):
    schema = op.get("requestBody", {}).get("content", {}).get("application/json", {}).get(
        "schema")
    if schema is None:
        return None, {}
    return schema, {k: body_value(k, schema["properties"][k]) for k in schema.get("required", [])}


def params(path, id_expr=None):
    path_params = {}
    if "{site_id}" in path:
        path_params["site_id"] = ts(SITE)
    if "{id}" in path:
        path_params["id"] = id_expr
    return ", ".join(f"{k}: {v}" for k, v in path_params.items())


def call(method, path, id_expr=None, query=None, body=None):
    parts = []
    inner = params(path, id_expr)
    if inner or query:
        fields = []
        if inner:
            fields.append(f"path: {{ {inner} }}")
        if query:
            fields.append(f"query: {{ {query} }}")
        parts.append(f"params: {{ {', '.join(fields)} }}")
    if body is not None:
        parts.append(f"body: {body}")
    options = f", {{ {', '.join(parts)} }}" if parts else ""
    return f"client.{method}({ts(path)}{options})"


def workflow(doc):
    schemas = doc["components"]["schemas"]
    shape = {s["x-kind"]: s["properties"] for s in schemas.values() if "x-kind" in s}
    ops = [(path, method.upper(), op) for path, item in doc["paths"].items()
           for method, op in item.items()]
    scoped = {op["x-group"] for path, _, op in ops if "{site_id}" in path}
    out = ['import createClient from "openapi-fetch";',
           'import type { paths } from "./portal.js";',
           "",
           "// What the workflow uses of node's globals (no type package needed).",
           "declare const process: {",
           "  env: Record<string, string | undefined>;",
           "  exit(code: number): never;",
           "};",
           "const client = createClient<paths>({",
           "  baseUrl: process.env.TOLVANE_API_URL,",
           "  headers: { Authorization: `Bearer ${process.env.TOLVANE_API_KEY}` },",
           "});",
           "const ids: Record<string, string> = {};",
           "let calls = 0;",
           "function check(ok: boolean, what: string): void {",
           "  calls++;",
           "  if (!ok) throw new Error(what);",
           "}",
           "",
           "async function main(): Promise<void> {"]

    def block(lines):
        out.append("  {")
        out.extend("    " + line for line in lines)
        out.append("  }")

    # Reads first: every list gives its kind's first id (a site-scoped kind's from site-1).
    for path, method, op in ops:
        group, command = op["x-group"], op["x-command"]
        kind = kind_of(group)
        where = f"{method} {path}"
        if command == "list":
            lines = [f"const r = await {call('GET', path, query='per_page: 1')};",
                     f"check(r.response.status === 200 && r.data !== undefined, {ts(where)});",
                     "const first = r.data?.[0];",
                     f"check(first !== undefined, {ts(where + ' has a record')});"]
            if group not in scoped or "{site_id}" in path:
                lines.append(f"if (first) ids[{ts(kind)}] = first.id;")
            # Pages of one record each, followed by X-Next-Page, never repeat a record.
            lines += ["const seen = new Set<string>(first ? [first.id] : []);",
                      'let next = r.response.headers.get("X-Next-Page");',
                      "for (let n = 0; next !== null && n < 2; n++) {",
                      f"  const p = await {call('GET', path, query='per_page: 1, page: Number(next)')};",
                      f"  check(p.response.status === 200 && p.data?.length === 1, {ts(where + ' page')});",
                      "  const id = p.data?.[0]?.id ?? \"\";",
                      f"  check(!seen.has(id), {ts(where + ' pages repeat')});",
                      "  seen.add(id);",
                      '  next = p.response.headers.get("X-Next-Page");',
                      "}"]
            field = first_eq_filter(op, shape[group])
            if field:
                by_field = ts(f"q[{field}_eq]") + ": value"
                lines += ["if (first) {",
                          f"  const value = String(first.{field} ?? \"\");",
                          f"  const f = await {call('GET', path, query=by_field)};",
                          f"  check(f.response.status === 200 && (f.data ?? []).length > 0 && "
                          f"(f.data ?? []).every((x) => String(x.{field} ?? \"\") === value), "
                          f"{ts(where + ' filter')});",
                          "}"]
            if op.get("x-sortable"):
                order = ts("q[s]") + ": " + ts(op["x-sortable"][0] + " desc")
                lines += [f"const s = await {call('GET', path, query=order)};",
                          f"check(s.response.status === 200, {ts(where + ' sort')});"]
            block(lines)
        elif command == "aggregate":
            block([f"const r = await {call('GET', path)};",
                   f"check(r.response.status === 200 && r.data !== undefined, {ts(where)});"])
    for path, method, op in ops:
        if op["x-command"] == "get":
            kind = kind_of(op["x-group"])
            fallback = ts(op["x-group"][:-1] + "-1")
            block([f"const r = await {call('GET', path, f'ids[{ts(kind)}] ?? {fallback}')};",
                   f"check(r.response.status === 200 && r.data?.id !== undefined, "
                   f"{ts(method + ' ' + path)});"])

    # Then changes: each create makes a record the update, the actions and the delete use.
    made = {}
    for path, method, op in ops:
        if op["x-command"] != "create":
            continue
        group = op["x-group"]
        key = f"{group}|{'{site_id}' in path}"
        made[key] = f"made_{len(made)}"
        _, required = body_of(op)
        body = "{ " + ", ".join(f"{k}: {v}" for k, v in required.items()) + " }"
        out.append(f"  const {made[key]} = await {call('POST', path, body=body)};")
        out.append(f"  check({made[key]}.response.status === 201 && {made[key]}.data?.id !== "
                   f"undefined, {ts(method + ' ' + path)});")
        out.append(f"  ids[{ts('made ' + key)}] = {made[key]}.data?.id ?? \"\";")
    deletes = []
    for path, method, op in ops:
        group, command = op["x-group"], op["x-command"]
        if command not in ("update", "action", "delete"):
            continue
        key = f"{group}|{'/rest/v1/sites/{site_id}/' in path}"
        target = (f"ids[{ts('made ' + key)}]" if key in made
                  else f"ids[{ts(kind_of(group))}] ?? {ts(group[:-1] + '-1')}")
        where = ts(f"{method} {path}")
        if command == "delete":
            deletes.append(block_lines_delete(path, target, where))
            continue
        schema, required = body_of(op)
        lines = []
        if command == "update":
            text = next((k for k, v in schema["properties"].items()
                         if v == {"type": "string"} and not k.endswith("_id")), None)
            if text:
                required[text] = ts("Client workflow, renamed")
            body = "{ " + ", ".join(f"{k}: {v}" for k, v in required.items()) + " }"
            lines += [f"const r = await {call(method, path, target, body=body)};",
                      f"check(r.response.status === 200, {where});"]
            if text:
                lines.append(f"check(r.data?.{text} === \"Client workflow, renamed\", {where});")
            block(lines)
            continue
        action = path.rsplit("/", 1)[1]
        body = None
        if schema is not None:
            if action == "recover":
                required["since"] = ts("2000-01-01T00:00:00Z")
            if action == "migrate_to_new_email_address":
                required["email"] = ts("moved@example.com")
            body = "{ " + ", ".join(f"{k}: {v}" for k, v in required.items()) + " }"
        get_path = path.rsplit("/", 1)[0]
        lines += [f"const before = await {call('GET', get_path, target)};" if "get" in
                  doc["paths"].get(get_path, {}) else "const before = { data: undefined };",
                  f"const r = await {call(method, path, target, body=body)};",
                  f"check(r.response.status === 200 && r.data !== undefined, {where});"]
        checks = {
            "rotate_secret": "typeof r.data?.secret === \"string\" && r.data.secret !== "
                             "before.data?.secret",
            "regenerate_pin_code": "/^[0-9]{6}$/.test(r.data?.pin_code ?? \"\")",
            "enable": "r.data?.enabled === true",
            "migrate_to_new_email_address": "r.data?.email === \"moved@example.com\"",
            "deliveries": "Array.isArray(r.data?.deliveries)",
            "recover": "typeof r.data?.recovered === \"number\"",
        }
        if action not in checks:
            raise SystemExit(f"{method} {path}: the workflow has no check for {action}")
        lines += ["void before;", f"check({checks[action]}, {ts(f'{method} {path} answer')});"]
        block(lines)
    for lines in reversed(deletes):
        block(lines)
    out += ["}", "",
            "main().then(",
            "  () => console.log(`${calls} checks passed`),",
            "  (e: unknown) => {",
            "    console.error(e instanceof Error ? e.message : e);",
            "    process.exit(1);",
            "  },",
            ");", ""]
    return "\n".join(out)


def block_lines_delete(path, target, where):
    return [f"const r = await {call('DELETE', path, target)};",
            f"check(r.response.status === 204, {where});",
            f"const gone = await {call('GET', path, target)};",
            f"check(gone.response.status === 404, {where[:-1]} then get\");"]


def main(root, portal):
    root = os.path.abspath(root)
    tools = os.path.join(root, ".cache/ts-client/node_modules")
    for tool in ("openapi-typescript", "tsc"):
        if not os.access(os.path.join(tools, ".bin", tool), os.X_OK):
            sys.exit(f"client_workflow_test: {tool} is missing; run scripts/setup.sh --test")
    started = time.monotonic()
    with open(os.path.join(root, "api/portal.openapi.yaml"), encoding="utf-8") as f:
        doc = yaml.safe_load(f)
    with tempfile.TemporaryDirectory() as tmp:
        os.symlink(tools, os.path.join(tmp, "node_modules"))
        with open(os.path.join(tmp, "package.json"), "w", encoding="utf-8") as f:
            f.write('{"type": "module"}\n')
        with open(os.path.join(tmp, "workflow.ts"), "w", encoding="utf-8") as f:
            f.write(workflow(doc))
        generated = subprocess.run([os.path.join(tools, ".bin/openapi-typescript"),
                                    os.path.join(root, "api/portal.openapi.yaml"), "--output",
                                    os.path.join(tmp, "portal.ts")], capture_output=True,
                                   text=True)
        if generated.returncode != 0:
            sys.exit("openapi-typescript failed:\n" + generated.stdout + generated.stderr)
        compiled = subprocess.run(
            [os.path.join(tools, ".bin/tsc"), "--strict", "--noEmitOnError", "--target",
             "es2022", "--lib", "es2022,dom", "--module", "nodenext", "--moduleResolution",
             "nodenext", "--skipLibCheck", "--outDir", os.path.join(tmp, "out"),
             os.path.join(tmp, "workflow.ts")], capture_output=True, text=True)
        if compiled.returncode != 0:
            sys.exit("tsc --strict refused the workflow:\n" + compiled.stdout + compiled.stderr)
        server = subprocess.Popen([portal, "--port", "0", "--quiet"], stdout=subprocess.PIPE,
                                  text=True)
        try:
            env = dict(os.environ, **dict(re.findall(
                r"export (\w+)='([^']*)'", server.stdout.readline() + server.stdout.readline())))
            ran = subprocess.run(["node", os.path.join(tmp, "out/workflow.js")], env=env,
                                 timeout=120)
        finally:
            server.terminate()
            status = server.wait(10)
    print(f"client workflow: {time.monotonic() - started:.1f} s")
    if ran.returncode != 0:
        sys.exit(1)
    if status != 0:  # a sanitizer build reports its findings with the exit status
        sys.exit(f"tolvane-portal exited with status {status}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
