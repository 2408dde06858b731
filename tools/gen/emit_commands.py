"""Writes src/shell/commands/commands.gen.cpp: one group command per resource kind, one leaf per
operation, each leaf's flags bound to its own record, and an action that takes the leaf road
(shell::runLeaf / shell::runList) with a call of its one operation."""

import naming
from cpp import BANNER, COLUMNS, camel, literal_lines, quote, wrap

CHILD_ORDER = ("aggregate", "list", "create", "get", "update", "delete", "action")
SITE_ID_HELP_KEY = "site_id"

QUERY_KINDS = {"text": "optString", "enum": "optEnum", "int32": "optInt32", "bool": "optBool",
               "time": "optTime", "texts": "optStringSlice"}
OPTIONAL_BODY_KINDS = dict(QUERY_KINDS, float="optFloat32", jsonmap="optJSONMap")
REQUIRED_BODY_KINDS = {"text": "reqString", "int32": "reqInt32", "time": "reqTime"}


def use_and_short(op):
    plural = naming.plural_words(op.group, op.site_scoped)
    singular = naming.singular_words(op.group, op.site_scoped)
    if op.command == "action":
        return op.action.replace("_", "-") + " <id>", naming.action_short(op.action)
    use = {"aggregate": "aggregate", "list": "list", "create": "create", "get": "get <id>",
           "update": "update <id>", "delete": "delete <id>"}[op.command]
    short = {"aggregate": f"Aggregate {plural}", "list": f"List {plural}"}.get(
        op.command, f"{op.command.capitalize()} a {singular}")
    return use, short


def flag_kind(member, in_body):
    if in_body and member.required:
        return REQUIRED_BODY_KINDS[member.kind]
    kind = (OPTIONAL_BODY_KINDS if in_body else QUERY_KINDS)[member.kind]
    return f"optEnum<api::{member.enum_type}>" if member.kind == "enum" else kind


def help_constant(shared):
    return f"k{shared}Help"


def flag_lines(op, record_var, members, in_body):
    lines = []
    for m in members:
        name = m.key.replace("_", "-") if in_body else naming.flag_name(m.key)
        kind = flag_kind(m, in_body)
        args = ["cmd", f"{record_var}.{m.name}", quote(name)]
        help_arg = help_constant(m.help_from) if m.help_from else quote(m.help)
        call = wrap(2, kind, args + [help_arg], ";")
        if max(len(line) for line in call) <= COLUMNS:
            lines += call
            continue
        # A help text too long for one line continues as adjacent literals.
        head = wrap(2, kind, args + ["@"], "")[0]
        lines.append(head[:head.index("@")].rstrip())
        texts = literal_lines(m.help, 2 + len(kind) + 1)
        texts[-1] += ");"
        lines += texts
    return lines


def site_id_var(group):
    return camel("sites_" + group.replace("-", "_")) + "SiteId"


def call_args(op, record_arg):
    args = ["ctx"]
    if op.site_scoped:
        args.append(site_id_var(op.group))
    if op.has_id:
        args.append("args[0]")
    if record_arg:
        args.append(record_arg)
    return args + ["editors"]


def action_lines(op):
    capture = "[&args]" if op.has_id else "[]"
    params = "const Args& args" if op.has_id else "const Args&"
    lines = [f"  cmd.setAction([](cli::Command& c, {params}) {{"]
    if op.command == "list":
        lines.append(f"    return runList(c, {capture}(Api& api, const Ctx& ctx, Page page, "
                     "Editors editors) {")
        lines += ["      auto p = params;", "      if (page) p.Page = *page;"]
        lines += wrap(6, f"return api.{op.name}", call_args(op, "&p"), ";")
    else:
        record_arg = "&params" if op.query is not None else "body" if op.body is not None else None
        lines.append(f"    return runLeaf(c, {capture}(Api& api, const Ctx& ctx, Editors editors) {{")
        lines += wrap(6, f"return api.{op.name}", call_args(op, record_arg), ";")
    lines += ["    });", "  });"]
    return lines


def leaf_function(op):
    use, short = use_and_short(op)
    where = ("sites " if op.site_scoped else "") + op.group + " " + use
    lines = [f"// {where}: {op.method} {op.path}",
             f"void add{op.name}(cli::Command& group) {{"]
    if op.query is not None:
        lines.append(f"  static api::{op.params_record} params;")
    if op.body is not None:
        lines.append(f"  static api::{op.name} body;")
    lines.append(f"  auto& cmd = addLeaf(group, {quote(use)}, {quote(short)});")
    if op.has_id:
        lines.append("  cmd.setExactArgs(1);")
    if op.query is not None:
        lines += flag_lines(op, "params", op.query, in_body=False)
    if op.body is not None:
        lines += flag_lines(op, "body", op.body, in_body=True)
    if op.command in ("list", "aggregate"):
        lines.append(f"  listFlags(cmd, {'true' if op.command == 'list' else 'false'});")
    if op.site_scoped:
        lines.append(f"  reqString(cmd, {site_id_var(op.group)}, \"site-id\", kSiteIdHelp);")
    lines += action_lines(op)
    lines += ["}", ""]
    return lines


def ordered(ops):
    """aggregate, list, create, get, update, delete, then named actions in document order."""
    return sorted(ops, key=lambda op: CHILD_ORDER.index(op.command))


def group_function(name, short, leaves, subgroups=()):
    fn = camel(name.replace(" ", "_").replace("-", "_")) + "Group"
    lines = [f"std::unique_ptr<cli::Command> {fn}() {{",
             f"  auto group = std::make_unique<cli::Command>({quote(name.split()[-1])}, "
             f"{quote(short)});"]
    lines += [f"  add{op.name}(*group);" for op in ordered(leaves)]
    lines += [f"  group->addCommand({sub}());" for sub in subgroups]
    lines += ["  return group;", "}", ""]
    return fn, lines


def help_constants(api, shared_params):
    """The help texts of shared parameters, once each, in the description's order."""
    used = {m.help_from for op in api.operations for m in op.query or [] if m.help_from}
    lines = []
    for name, p in shared_params.items():
        if name not in used:
            continue
        head = f"constexpr const char* {help_constant(name)} ="
        one = f"{head} {quote(p['x-help'])};"
        if len(one) <= COLUMNS:
            lines.append(one)
            continue
        lines.append(head)
        texts = literal_lines(p["x-help"], 4)
        texts[-1] += ";"
        lines += texts
    return lines


def source(api, shared_params):
    top = {}
    scoped = {}
    for op in api.operations:
        (scoped if op.site_scoped else top).setdefault(op.group, []).append(op)

    out = [BANNER, '#include "shell/commands/commands.h"', "",
           "#include <cstdint>", "#include <memory>", "#include <optional>", "#include <string>",
           "", '#include "api/client.h"', '#include "cli/command.h"',
           '#include "shell/commands/leaf_support.h"', '#include "shell/flags/flags.h"',
           '#include "shell/leaf/leaf.h"', '#include "shell/paging/paging.h"', "",
           "namespace tolvane::shell {", "", "namespace {", ""]
    out += help_constants(api, shared_params)
    out += [f"constexpr const char* kSiteIdHelp = {quote(shared_params['SiteId']['x-help'])};",
            ""]
    if scoped:
        out.append("// The site ID of each site-scoped group, shared by the group's leaves.")
        out += [f"std::string {site_id_var(g)};" for g in sorted(scoped)]
        out.append("")

    for op in api.operations:
        out += leaf_function(op)

    scoped_fns = []
    for g in sorted(scoped):
        fn, lines = group_function("sites " + g, "Manage " + g.replace("-", " "), scoped[g])
        scoped_fns.append(fn)
        out += lines
    if scoped and "sites" not in top:
        top["sites"] = []
    top_fns = []
    for g in sorted(top):
        subs = scoped_fns if g == "sites" else ()
        fn, lines = group_function(g, "Manage " + g.replace("-", " "), top[g], subs)
        top_fns.append(fn)
        out += lines

    out += ["}  // namespace", "", "void addResourceCommands(cli::Command& root) {"]
    out += [f"  root.addCommand({fn}());" for fn in top_fns]
    out += ["}", "", "}  // namespace tolvane::shell", ""]
    return "\n".join(out)
