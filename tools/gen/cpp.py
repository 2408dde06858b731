"""Small C++ text helpers: types of value kinds, identifiers, and line wrapping in the repo's
clang-format style (100 columns, arguments aligned after the open parenthesis)."""

COLUMNS = 100

CPP_TYPES = {
    "text": "std::string",
    "int32": "std::int32_t",
    "bool": "bool",
    "time": "time::Time",
    "texts": "std::vector<std::string>",
    "float": "float",
    "jsonmap": "json::Value",
}


def value_type(member):
    return member.enum_type if member.kind == "enum" else CPP_TYPES[member.kind]


def field_decl(member):
    t = value_type(member)
    if not member.required:
        return f"std::optional<{t}> {member.name};"
    if member.kind == "int32":
        return f"{t} {member.name} = 0;"
    return f"{t} {member.name};"


def camel(snake):
    """site_id -> siteId."""
    words = snake.split("_")
    return words[0] + "".join(w[:1].upper() + w[1:] for w in words[1:])


def quote(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def wrap(indent, head, args, tail):
    """`head(arg, arg, ...)tail` as lines, breaking between arguments where needed."""
    pad = " " * indent
    one = f"{pad}{head}({', '.join(args)}){tail}"
    if len(one) <= COLUMNS or not args:
        return [one]
    # Continuation lines line up after the open parenthesis, or, when even the first argument
    # does not fit there, start four columns in on the next line.
    column = indent + len(head) + 1
    lines = _pack(f"{pad}{head}(", column, args, tail)
    if lines is not None:
        return lines
    lines = _pack(" " * (indent + 4), indent + 4, args, tail)
    if lines is not None:
        return [f"{pad}{head}("] + lines
    return [f"{pad}{head}("] + [" " * (indent + 4) + a + ("," if i + 1 < len(args) else ")" + tail)
                                 for i, a in enumerate(args)]


def _pack(first, column, args, tail):
    lines = []
    current = first
    fresh = True
    for i, arg in enumerate(args):
        last = i + 1 == len(args)
        piece = arg + (")" + tail if last else ",")
        candidate = current + ("" if fresh else " ") + piece
        if len(candidate) <= COLUMNS:
            current = candidate
            fresh = False
            continue
        if fresh:
            return None
        lines.append(current)
        current = " " * column + piece
        if len(current) > COLUMNS:
            return None
    lines.append(current)
    return lines
