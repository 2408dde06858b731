"""Emits the values Tab offers for flags and arguments, all read from the API description.

Per command: the sortable fields (--s, --sort), the time fields, groupable columns and numeric
fields of aggregates (--group-by, --aggregate), and for every flag or <id> argument that takes
a record's ID, the list operation whose answer holds those IDs.

Rules, so that nothing here is written by hand:
* time fields: the fields of the record's date-time filters;
* groupable columns: the fields filtered by equality, except `id` and free text (a text field
  that also has a contains or search predicate);
* numeric fields: the fields of 32-bit integer filters;
* a member `<kind>_id` (body) or `q[<kind>_id_eq]` takes the IDs of the group `<kind>s`; an
  <id> argument those of its own group; `--site-id` of a site-scoped command those of sites.
  A site-scoped command lists them inside its site when the group has a site-scoped list;
* the description shown next to an ID is the record's `name`, else its e-mail field, as the
  group's list filters name them.
"""

import cpp
import naming

HEADER = "src/shell/completion/completion_data.gen.cpp"


def command_path(op):
    leaf = op.action.replace("_", "-") if op.command == "action" else op.command
    return ("sites " if op.site_scoped else "") + op.group + " " + leaf


def filters(op):
    out = []
    for m in op.query or []:
        split = naming.split_filter(m.key)
        if split:
            out.append((split[0], split[1], m.kind))
    return out


def unique(items):
    seen, out = set(), []
    for i in items:
        if i not in seen:
            seen.add(i)
            out.append(i)
    return out


def field_lists(op):
    fs = filters(op)
    free_text = {f for f, p, _ in fs if p in ("cont", "search")}
    times = unique(f for f, _, k in fs if k == "time")
    columns = unique(f for f, p, k in fs
                     if p == "eq" and f != "id" and f not in free_text and k != "time")
    numeric = unique(f for f, _, k in fs if k == "int32")
    return times, columns, numeric


def list_sources(api):
    """group -> {"global": (path, label), "site": (path, label)} for every list operation."""
    out = {}
    for op in api.operations:
        if op.command != "list":
            continue
        fields = [f for f, _, _ in filters(op)]
        label = "name" if "name" in fields else next(
            (f for f in fields if f.endswith("email")), "")
        out.setdefault(op.group, {})["site" if op.site_scoped else "global"] = (op.path, label)
    return out


def pick(sources, site_scoped):
    if not sources:
        return None
    if site_scoped and "site" in sources:
        return sources["site"]
    return sources.get("global")


def id_rows(api):
    lists = list_sources(api)
    rows = []
    for op in api.operations:
        cmd = command_path(op)
        if op.has_id:
            src = pick(lists.get(op.group), op.site_scoped)
            if src:
                rows.append((cmd, "", *src))
        if op.site_scoped:
            rows.append((cmd, "site-id", *lists["sites"]["global"]))
        for m in (op.query or []) + (op.body or []):
            split = naming.split_filter(m.key)
            field = split[0] if split and split[1] == "eq" else (
                None if naming.is_filter_key(m.key) else m.key)
            if not field or not field.endswith("_id") or m.kind != "text":
                continue
            group = field[:-len("_id")].replace("_", "-") + "s"
            src = pick(lists.get(group), op.site_scoped)
            if src:
                rows.append((cmd, naming.flag_name(m.key), *src))
    return rows


def check_texts(doc):
    """The buckets and functions listed for Tab must be the ones the flags' help names."""
    params = doc["components"]["parameters"]
    buckets = params["GroupBy"].get("x-buckets", [])
    functions = params["Aggregate"].get("x-functions", [])
    for word in buckets:
        if word not in params["GroupBy"]["x-help"]:
            raise ValueError(f"GroupBy x-buckets names {word!r}, its help does not")
    for word in functions:
        if f"`{word}:" not in params["Aggregate"]["x-help"]:
            raise ValueError(f"Aggregate x-functions names {word!r}, its help does not")
    if not buckets or not functions:
        raise ValueError("GroupBy needs x-buckets and Aggregate x-functions")
    return buckets, functions


def source(api, doc):
    buckets, functions = check_texts(doc)
    out = [cpp.BANNER, '#include "shell/completion/completion_data.h"\n\n',
           "namespace tolvane::shell {\n\n"]
    out.append(f"const std::string_view kGroupBuckets = {cpp.quote(','.join(buckets))};\n")
    out.append(f"const std::string_view kAggregateFunctions = "
               f"{cpp.quote(','.join(functions))};\n\n")

    out.append("// command, sortable fields, time fields, groupable columns, numeric fields\n")
    out.append("static const CommandFields kFields[] = {\n")
    rows = []
    for op in api.operations:
        if op.command not in ("list", "aggregate"):
            continue
        times, columns, numeric = field_lists(op)
        rows.append((command_path(op), ",".join(op.sortable), ",".join(times),
                     ",".join(columns), ",".join(numeric)))
    for row in sorted(rows):
        out.append("    {" + ", ".join(cpp.quote(v) for v in row) + "},\n")
    out.append("};\n\n")

    out.append("// command, flag (empty: the <id> argument), list path, label member\n")
    out.append("static const IdSource kIds[] = {\n")
    for row in sorted(id_rows(api)):
        out.append("    {" + ", ".join(cpp.quote(v) for v in row) + "},\n")
    out.append("};\n\n")
    out.append("// One page of each list whose IDs Tab offers.\n")
    out.append("static const IdLister kListers[] = {\n")
    used = {row[2] for row in id_rows(api)}
    for op in sorted((o for o in api.operations if o.command == "list" and o.path in used),
                     key=lambda o: o.path):
        site = ", siteId" if op.site_scoped else ""
        out.append(f"    {{{cpp.quote(op.path)},\n"
                   f"     [](api::ClientInterface& c, const std::string&"
                   f"{' siteId' if op.site_scoped else ''}) {{\n"
                   f"       api::{op.params_record} p;\n"
                   f"       p.PerPage = kIdPageSize;\n"
                   f"       return c.{op.name}({{}}{site}, &p);\n"
                   f"     }}}},\n")
    out.append("};\n\n")
    out.append("std::span<const CommandFields> commandFields() { return kFields; }\n")
    out.append("std::span<const IdSource> idSources() { return kIds; }\n")
    out.append("std::span<const IdLister> idListers() { return kListers; }\n\n")
    out.append("}  // namespace tolvane::shell\n")
    return "".join(out)
