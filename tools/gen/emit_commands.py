"""Writes src/shell/commands/commands.gen.cpp: one group command per resource kind, one leaf per
operation owning its record and flag bindings, and an action that holds that state and takes the
leaf road (shell::runLeaf / shell::runList) with a call of its one operation. A site-scoped
group's leaves share the site ID text the group makes."""

import naming
from cpp import BANNER, COLUMNS, camel, literal_lines, quote, wrap

CHILD_ORDER = ("aggregate", "list", "create", "get", "update", "delete", "action")
SITE_ID_HELP_KEY = "site_id"

QUERY_KINDS = {"text": "optString", "enum": "optEnum", "int32": "optInt32", "bool": "optBool",
               "time": "optTime", "texts": "optStringSlice"}
OPTIONAL_BODY_KINDS = dict(QUERY_KINDS, float="optFloat32", jsonmap="optJSONMap")
REQUIRED_BODY_KINDS = {"text": "reqString", "int32": "reqInt32", "time": "reqTime"}


def use_and_short(op):
    short = naming.command_short(op.command, op.group, op.site_scoped, op.action)
    if op.command == "action":
        return op.action.replace("_", "-") + " <id>", short
    use = {"aggregate": "aggregate", "list": "list", "create": "create", "get": "get <id>",
           "update": "update <id>", "delete": "delete <id>"}[op.command]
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
        args = ["b", f"{record_var}.{m.name}", quote(name)]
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


def call_args(op, record_arg):
    args = ["ctx"]
    if op.site_scoped:
        args.append("*siteId")
    if op.has_id:
        args.append("args[0]")
    if record_arg:
        args.append(record_arg)
    return args + ["editors"]


def action_lines(op):
    captures = "&run, leaf, siteId" if op.site_scoped else "&run, leaf"
    params = "const Args& args" if op.has_id else "const Args&"
    lines = [f"  leaf->command().setAction([{captures}](cli::Command&, {params}) {{"]
    if op.command == "list":
        lines.append("    return runList(run, *leaf, [&](Api& api, const Ctx& ctx, Page page, "
                     "Editors editors) {")
        lines += ["      auto p = leaf->record;", "      if (page) p.Page = *page;"]
        lines += wrap(6, f"return api.{op.name}", call_args(op, "&p"), ";")
    else:
        record_arg = ("&leaf->record" if op.query is not None
                      else "leaf->record" if op.body is not None else None)
        lines.append("    return runLeaf(run, *leaf, [&](Api& api, const Ctx& ctx, "
                     "Editors editors) {")
        lines += wrap(6, f"return api.{op.name}", call_args(op, record_arg), ";")
    lines += ["    });", "  });"]
    return lines


def leaf_function(op):
    use, short = use_and_short(op)
    where = ("sites " if op.site_scoped else "") + op.group + " " + use
    signature = ["cli::Command& group", "const RunContext& run"]
    if op.site_scoped:
        signature.append("const SiteId& siteId")
    record = (op.params_record if op.query is not None
              else op.name if op.body is not None else None)
    flags = []
    if op.query is not None:
        flags += flag_lines(op, "params", op.query, in_body=False)
    if op.body is not None:
        flags += flag_lines(op, "body", op.body, in_body=True)
    site_flag = ["  reqString(b, *siteId, \"site-id\", kSiteIdHelp);"] if op.site_scoped else []
    lines = [f"// {where}: {op.method} {op.path}"]
    lines += wrap(0, f"void add{op.name}", signature, " {")
    kind = f"<api::{record}>" if record else ""
    lines += wrap(2, f"auto leaf = addLeaf{kind}", ["group", quote(use), quote(short)], ";")
    if flags or site_flag:
        lines.append("  auto& b = leaf->bindings;")
    if op.query:
        lines.append("  auto& params = leaf->record;")
    if op.body:
        lines.append("  auto& body = leaf->record;")
    if op.has_id:
        lines.append("  leaf->command().setExactArgs(1);")
    lines += flags
    if op.command in ("list", "aggregate"):
        with_all = "true" if op.command == "list" else "false"
        lines.append(f"  listFlags(leaf->command(), leaf->raw, {with_all});")
    lines += site_flag
    lines += action_lines(op)
    lines += ["}", ""]
    return lines


def ordered(ops):
    """aggregate, list, create, get, update, delete, then named actions in document order."""
    return sorted(ops, key=lambda op: CHILD_ORDER.index(op.command))


def group_function(name, short, leaves, subgroups=(), site_scoped=False):
    fn = camel(name.replace(" ", "_").replace("-", "_")) + "Group"
    lines = [f"std::unique_ptr<cli::Command> {fn}(const RunContext& run) {{",
             f"  auto group = std::make_unique<cli::Command>({quote(name.split()[-1])}, "
             f"{quote(short)});"]
    if site_scoped:
        lines.append("  const SiteId siteId = std::make_shared<std::string>();")
    extra = ", siteId" if site_scoped else ""
    lines += [f"  add{op.name}(*group, run{extra});" for op in ordered(leaves)]
    lines += [f"  group->addCommand({sub}(run));" for sub in subgroups]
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
           '#include "shell/leaf/leaf.h"', '#include "shell/paging/paging.h"',
           '#include "shell/run/run.h"', "",
           "namespace tolvane::shell {", "", "namespace {", ""]
    out += help_constants(api, shared_params)
    out += [f"constexpr const char* kSiteIdHelp = {quote(shared_params['SiteId']['x-help'])};",
            ""]
    for op in api.operations:
        out += leaf_function(op)

    scoped_fns = []
    for g in sorted(scoped):
        fn, lines = group_function("sites " + g, naming.group_short(g), scoped[g],
                                   site_scoped=True)
        scoped_fns.append(fn)
        out += lines
    if scoped and "sites" not in top:
        top["sites"] = []
    top_fns = []
    for g in sorted(top):
        subs = scoped_fns if g == "sites" else ()
        fn, lines = group_function(g, naming.group_short(g), top[g], subs)
        top_fns.append(fn)
        out += lines

    out += ["}  // namespace", "",
            "void addResourceCommands(cli::Command& root, const RunContext& run) {"]
    out += [f"  root.addCommand({fn}(run));" for fn in top_fns]
    out += ["}", "", "}  // namespace tolvane::shell", ""]
    return "\n".join(out)
