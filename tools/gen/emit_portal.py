"""Writes src/portal/schema.gen.cpp: the local portal's record kinds and routes.

A kind's columns are the fields its filters, sortable fields and bodies name, each with the
value kind those uses agree on; its search index covers the fields that have a `search` filter.
The portal's query engine reads only these tables, so a column or sort name that reaches SQL
always comes from the description."""

import re

import model
import naming
from cpp import BANNER, quote

COLUMN_KINDS = {"text": "kText", "int": "kInt", "real": "kReal", "bool": "kBool",
                "time": "kTime", "json": "kJson"}
# When two uses of a field disagree, the wider kind holds the values of both.
WIDER = {("int", "real"): "real", ("text", "time"): "time"}
BODY_KINDS = {"text": "kText", "enum": "kText", "int32": "kInt", "float": "kFloat",
              "bool": "kBool", "time": "kTime", "texts": "kTexts", "jsonmap": "kMap"}
BODY_COLUMN = {"text": "text", "enum": "text", "int32": "int", "float": "real", "bool": "bool",
               "time": "time", "texts": "json", "jsonmap": "json"}
BASE = ["id", "created_at", "updated_at"]
# The portal's own columns beside the described ones.
RESERVED = {"row_seq", "extra"}
IDENTIFIER = re.compile(r"[a-z][a-z0-9_]*")
COMMANDS = {"list": "kList", "aggregate": "kAggregate", "get": "kGet", "create": "kCreate",
            "update": "kUpdate", "delete": "kDelete", "action": "kAction"}


class PortalError(model.DescriptionError):
    pass


class KindModel:
    def __init__(self, group):
        self.group = group
        self.table = group.replace("-", "_")
        self.site_scoped = False
        self.columns = {}  # name -> kind, in order of first use
        self.enums = set()
        self.searchable = []
        self.unions = {}  # name_or_email -> [name, email]
        self.sortable = []

    def use(self, name, kind, where):
        if not IDENTIFIER.fullmatch(name) or name in RESERVED:
            raise PortalError(f"{where}: {name!r} is not a column name")
        old = self.columns.get(name)
        if old is None or old == kind:
            self.columns[name] = kind
            return
        wider = WIDER.get((old, kind)) or WIDER.get((kind, old))
        if wider is None:
            raise PortalError(f"{where}: {name} is used as {old} and as {kind}")
        self.columns[name] = wider


def filter_kind(predicate, member):
    if naming.PREDICATES[predicate].match in ("at_least", "at_most"):
        return "time" if member.kind == "time" else "int"
    return {"int32": "int", "bool": "bool"}.get(member.kind, "text")


PREDICATE_ROW = re.compile(r'\{"(\w+)",\s*columnKinds\(\{([^}]*)\}\),\s*Match::k(\w+)\}')


def check_predicates(header_path):
    """Fails unless the portal's predicate table (src/portal/predicates.h) has the rows of
    naming.PREDICATES, in any order."""
    with open(header_path, encoding="utf-8") as f:
        text = f.read()
    cpp_kinds = {v: k for k, v in COLUMN_KINDS.items()}
    theirs = {}
    for name, kinds, match in PREDICATE_ROW.findall(text):
        kind_names = {cpp_kinds[k.strip().removeprefix("ColumnKind::")]
                      for k in kinds.split(",") if k.strip()}
        theirs[name] = (kind_names, re.sub(r"(?<!^)([A-Z])", r"_\1", match).lower())
    ours = {name: (p.kinds, p.match) for name, p in naming.PREDICATES.items()}
    if theirs != ours:
        differ = sorted(n for n in set(theirs) | set(ours) if theirs.get(n) != ours.get(n))
        raise PortalError(f"{header_path}: the predicate table differs from tools/gen/naming.py "
                          f"in {', '.join(differ)}")


OWN_MEMBER_ROW = re.compile(r'\{"(\w+)",\s*"(\w+)",\s*ColumnKind::k(\w+)\}')
HEADER_NAME = re.compile(r'inline constexpr std::string_view (k\w+Header) = "([\w-]+)";')
HEADER_ROW = re.compile(r'\{Command::k(\w+),\s*(k\w+Header)\}')


def answers(header_path):
    """What src/portal/answers.h says the portal's answers hold besides the described
    columns: {table: [(member, column kind)]} and {command: [header name]}, in table order."""
    with open(header_path, encoding="utf-8") as f:
        text = f.read()
    cpp_kinds = {v[1:]: k for k, v in COLUMN_KINDS.items()}
    members = {}
    for table, name, kind in OWN_MEMBER_ROW.findall(text):
        members.setdefault(table, []).append((name, cpp_kinds[kind]))
    names = dict(HEADER_NAME.findall(text))
    commands = {v[1:]: k for k, v in COMMANDS.items()}
    headers = {}
    for command, constant in HEADER_ROW.findall(text):
        headers.setdefault(commands[command], []).append(names[constant])
    if not members or not headers:
        raise PortalError(f"{header_path}: no own members or answer headers found")
    return members, headers


def build(api):
    kinds = {}
    for op in api.operations:
        kind = kinds.setdefault(op.group, KindModel(op.group))
        where = f"{op.method} {op.path}"
        if op.site_scoped:
            kind.site_scoped = True
            kind.use("site_id", "text", where)
        for s in op.sortable:
            if s not in kind.sortable:
                kind.sortable.append(s)
        for m in op.query or []:
            if not m.key.startswith("q[") or m.key == "q[s]":
                continue
            field, _, predicate = m.key[2:-1].rpartition("_")
            if predicate == "search" and "_or_" in field:
                kind.unions[field] = field.split("_or_")
                continue
            kind.use(field, filter_kind(predicate, m), where)
            if m.kind == "enum":
                kind.enums.add(field)
            if predicate == "search" and field not in kind.searchable:
                kind.searchable.append(field)
        # An action's body members are its arguments, not fields of the record.
        for m in (op.body or []) if op.command != "action" else []:
            kind.use(m.key, BODY_COLUMN[m.kind], where)
            if m.kind == "enum":
                kind.enums.add(m.key)
    for kind in kinds.values():
        for s in kind.sortable:
            kind.use(s, kind.columns.get(s, "text"), f"x-sortable of {kind.group}")
        for field, parts in kind.unions.items():
            missing = [p for p in parts if p not in kind.searchable]
            if missing:
                raise PortalError(f"{kind.group}: {field}_search needs a search filter on "
                                  f"{', '.join(missing)}")
    return [kinds[g] for g in sorted(kinds)]


def column_line(name, kind, model):
    enum = "true" if name in model.enums else "false"
    search = "true" if name in model.searchable else "false"
    return f"         {{{quote(name)}, ColumnKind::{COLUMN_KINDS[kind]}, {enum}, {search}}},"


def kind_lines(model):
    lines = [f"    {{{quote(model.table)}, {quote(model.group)}, "
             f"{'true' if model.site_scoped else 'false'},", "     {"]
    for name in BASE:
        lines.append(column_line(name, "time" if name != "id" else "text", model))
    for name, kind in model.columns.items():
        if name not in BASE:
            lines.append(column_line(name, kind, model))
    lines.append("     },")
    lines.append("     {" + ", ".join(quote(s) for s in model.sortable) + "},")
    unions = ", ".join("{" + quote(f) + ", {" + ", ".join(quote(p) for p in parts) + "}}"
                       for f, parts in model.unions.items())
    lines.append("     {" + unions + "}},")
    return lines


def route_lines(op, index):
    body = ""
    if op.body is not None:
        body = ", ".join("{" + quote(m.key) + ", BodyKind::" + BODY_KINDS[m.kind] + ", " +
                         ("true" if m.required else "false") + ", " +
                         ("true" if m.nullable else "false") + "}" for m in op.body)
    params = ", ".join(quote(m.key) for m in op.query or []
                       if not m.key.startswith("q[") and m.key not in
                       ("page", "per_page", "offset", "group_by", "aggregate", "range_from",
                        "range_to"))
    return [f"    {{{quote(op.method)}, {quote(op.path)}, Command::{COMMANDS[op.command]}, "
            f"{index}, {quote(op.action or '')},",
            f"     {{{body}}},",
            f"     {{{params}}}}},"]


def source(api):
    models = build(api)
    index = {m.group: i for i, m in enumerate(models)}
    out = [BANNER.rstrip("\n"), '#include "portal/schema.h"', "",
           "namespace tolvane::portal {", "",
           "const std::vector<Kind>& kinds() {", "  static const std::vector<Kind> all = {"]
    for m in models:
        out += kind_lines(m)
    out += ["  };", "  return all;", "}", "",
            "const std::vector<Route>& routes() {", "  static const std::vector<Route> all = {"]
    for op in api.operations:
        out += route_lines(op, index[op.group])
    out += ["  };", "  return all;", "}", "", "}  // namespace tolvane::portal", ""]
    return "\n".join(out)
