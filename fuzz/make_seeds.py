#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ (run from anywhere; output is stable).

Seeds are the JSON cases of the program's own tests plus hostile shapes: deep nesting,
long rows, many columns, tabs and line breaks in cells, invalid UTF-8, odd numbers."""
import hashlib
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

JSON = [
    b'{}', b'[]', b'null', b'true', b'0', b'-0', b'1e2', b'1.50', b'12345678901234567890',
    b'1e300', b'1e-7', b'"hello"', b'""',
    b'{"b":1,"a":"<x>"}',
    b'[{"id":"1","name":"A","tags":["x"]},{"id":"2","extra":null},3]',
    b'[{"nested":{"a":1}}]',
    b'{"city":"Oslo","n":[1,2]}',
    b'[{"id":1,"n":3.0},{"id":2,"n":2.5},{"id":3,"n":1234567.5},{"id":4,"n":1e300}]',
    b'{"message":"Unknown filter","reason":"filter_unknown"}',
    b'{"Message":"x","error_code":422}',
    b'[{"a":"tab\\there","b":"line\\nbreak"},{"a":"cr\\r\\n","b":"\\u2028\\u2029"}]',
    b'[{"a":"\\u00e9t\\u00e9","b":"\\ud83d\\ude00"},{"a":"\\ud800","b":"x"}]',
    b'{"a":1,"a":2,"A":3}',
    b'[1, 2 ,3]  ',
    b'{"a":[1,[2,[3,{"b":null}]]]}',
    b'<html><body>Bad Gateway</body></html>',
    b'[1,2,', b'{"a":', b'"unterminated', b'{"a":1}x', b'[01]', b'[1.]', b'[-]', b'[1e]',
    b'["\\x"]', b'["\\u12"]',
    b'["bad \xff byte", "cut \xe2\x82", "over\xc0\xafong"]',
    b'[{"x":"\xed\xa0\x80"}]',
    b'[' * 1000 + b']' * 1000,
    b'[' * 1100 + b']' * 1100,
    b'{"a":' * 500 + b'1' + b'}' * 500,
    b'[' * 10000 + b']' * 10000,
    b'[' * 10001 + b']' * 10001,
    b'{"b":1,"a":[' * 5000 + b']}' * 5000,
    b'[{"k":' * 5001 + b'1' + b'}]' * 5001,
    b'[' + b','.join(b'{"id":%d,"name":"row %d","ok":true}' % (i, i) for i in range(200)) + b']',
    b'[{' + b','.join(b'"c%03d":%d' % (i, i) for i in range(300)) + b'}]',
    b'[{"long":"' + b'x' * 5000 + b'","id":1}]',
    b'[{"cell":"' + b'\\t' * 300 + b'"},{"cell":"' + b'a\\tb\\n' * 100 + b'"}]',
]

# Text as people records have it: accented names, notes with escaped quotes and backslashes,
# and next to them what must not pass as written as it came: \/ and \u escapes, U+2028 and
# U+2029, C1 controls, invalid and overlong UTF-8, DEL; characters across 16-byte blocks.
PEOPLE = [
    b'[' + b','.join(
        b'{"id":"acc_%d","name":"%s","email":"u%d@example.org","city":"%s","note":%s,'
        b'"tags":%s,"balance":%d.5,"manager":%s}' % (
            i, [b'Bj\xc3\xb6rn Berg', b'H\xc3\xa5kon M\xc3\xbcller', b'Anna Smith', b'Chlo\xc3\xa9'][i % 4], i,
            [b'K\xc3\xb6ln', b'Oslo', b'\xc3\x85rhus'][i % 3],
            [b'null', b'"say \\"hi\\" at C:\\\\dir, caf\xc3\xa9 \xe2\x82\xac \xe2\x80\xa6"'][i % 2],
            [b'["vip"]', b'[]', b'["a","b\xc3\xa9"]'][i % 3], i, [b'null', b'"m"'][i % 5 == 0])
        for i in range(40)) + b']',
    b'["a\\/b","\\u00e9","\\u00E9","\\u003c","\\u001f","\\u2028","\\ufffd","\\ud83d\\ude00"]',
    b'["\\b\\f\\n\\r\\t","\\\\","\\"","end \\\\","\\\\\\"\\\\",""]',
    b'[{"a":"line\xe2\x80\xa8sep","b":"para\xe2\x80\xa9x","c":"\xe2\x80\xa7\xe2\x80\xaa"}]',
    b'[{"a":"c1 \xc2\x85 \xc2\x9f \xc2\xa0","b":"del \x7f","c":"\xf0\x9f\x98\x80 4-byte"}]',
    b'[{"a":"bad \xc3 x","b":"cut \xe2\x82","c":"over \xc0\xaf \xe0\x80\x80","d":"\xed\xa0\x80"}]',
    b'[{"a":"\xf4\x90\x80\x80","b":"\x80 stray","c":"\xc3\xa9\xc3","d":"<&>\xc3\xa9"}]',
    b'[' + b','.join(b'"' + b'x' * k + b'\xc3\xa9\xe2\x82\xac' + b'y' * (20 - k) + b'\\"' + b'"'
                     for k in range(20)) + b']',
]

# Listings whose records repeat their names, which the validator then passes over, beside
# near copies that are not JSON: a control character, a broken escape or an unclosed quote
# where the copy would end; records wider and deeper than the names it keeps.
NAMES = [
    b'[' + b','.join(b'{"abcdefghijklmn":%d,"abcdefghijklmno":2,"id":{"x":[1]}}' % i
                     for i in range(6)) + b']',
    b'[{"abcdefghijklmn":1},{"abcdefghijklm\x01":2}]',
    b'[{"abcdefghijklmn":1},{"abcdefghijk\\u00":2}]',
    b'[{"ab":1},{"ab\\":2}]',
    b'[' + b','.join(b'{' + b','.join(b'"m%d":1' % m for m in range(40)) + b'}'
                     for _ in range(3)) + b']',
    b'[' + b','.join(b'{"n":1,"in":' * 10 + b'0' + b'}' * 10 for _ in range(3)) + b']',
]

ALIGN = [
    b'a\tbb\tc\nxxx\ty\tz\n', b'a\t\tc\n\tb\t\n', b'a\tb\nlong line\nccc\td\n',
    b'a\tb\tc\nxx\n\tyyyy\tz\naaaa\tb\tc\n', b'a\tb\nccc\td', b'\xc3\xa9t\xc3\xa9\tx\nab\ty\n',
    b'a\t' * 2000 + b'\n' + b'bb\t' * 2000 + b'\n',
]

CONFIG = [
    b'api_url: https://portal.example/api\napi_key: secret\n',
    b'API_URL: "https://x"\nAPI_KEY: 42\n',
    b'api_url = "https://x"\napi_key = "k"\n',
    b'{"api_url":"https://x","api_key":true}',
    b'API_URL=https://x\nexport API_KEY="k y"\n# comment\n',
    b'[section]\nkey = [1, 2, {a = 1}]\n',
    b'a: &x [1, *x]\n', b'- [' * 300 + b']' * 300, b'{' * 500, b'key: "\xff\xfe"\n',
    b'a: |\n  multi\n  line\n', b'"unterminated\n', b'x = 1979-05-27T07:32:00Z\n',
]


def elf(machine=62, size=0x2000):
    b = bytearray(size)
    b[0:4] = b'\x7fELF'
    b[4], b[5] = 2, 1
    struct.pack_into('<H', b, 18, machine)
    struct.pack_into('<QQ', b, 32, 64, size - 128)
    struct.pack_into('<HHHH', b, 54, 56, 1, 64, 2)
    struct.pack_into('<QQ', b, 64 + 8, 0x1000, 0)
    struct.pack_into('<Q', b, 64 + 32, 0x100)
    return bytes(b)


def pe(machine=0x8664, size=0x800):
    b = bytearray(size)
    b[0:2] = b'MZ'
    struct.pack_into('<I', b, 0x3c, 0x80)
    b[0x80:0x84] = b'PE\0\0'
    struct.pack_into('<HH', b, 0x84, machine, 1)
    struct.pack_into('<H', b, 0x94, 0xf0)
    struct.pack_into('<II', b, 0x80 + 24 + 0xf0 + 16, 0x200, 0x400)
    return bytes(b)


def macho(cpu=0x0100000c, size=0x2000):
    b = bytearray(size)
    struct.pack_into('<IIIII', b, 0, 0xfeedfacf, cpu, 0, 0, 1)
    struct.pack_into('<I', b, 20, 72)
    struct.pack_into('<II', b, 32, 0x19, 72)
    struct.pack_into('<QQ', b, 32 + 40, 0x1000, 0x100)
    return bytes(b)


ASSET = 'https://releases.example/cli/releases/9.9.9/tolvane-cli-linux-amd64'
PROGRAM = elf()
SUM = hashlib.sha256(PROGRAM).hexdigest().encode()


def manifest(version, extra=b''):
    return b'{"version":"' + version + b'","assets":{"linux/amd64":"' + ASSET.encode() + b'"}' + extra + b'}'


UPDATE = [
    manifest(b'1.21.0'), manifest(b'9.9.9') + b'\0' + PROGRAM,
    manifest(b'1.20.0', b',"checksums":{"linux/amd64":"' + SUM + b'"}') + b'\0' + PROGRAM,
    manifest(b'9.9.9', b',"checksums":{"linux/amd64":"' + SUM.upper() + b'"}') + b'\0' + PROGRAM,
    manifest(b'9.9.9', b',"checksums":{"linux/amd64":"' + b'0' * 64 + b'"}') + b'\0' + PROGRAM,
    manifest(b'9.9.9') + b'\0' + PROGRAM[:0x1f00],
    manifest(b'9.9.9') + b'\0' + elf(183),
    manifest(b'9.9.9') + b'\0' + pe(),
    manifest(b'9.9.9') + b'\0' + macho(),
    manifest(b'9.9.9') + b'\0<html><body>Service Unavailable</body></html>',
    manifest(b'9.9.9') + b'\0',
    manifest(b'9.9.9\\u001b]0;pwned\\u0007\\u001b[2J\\rUpdated') + b'\0' + PROGRAM,
    manifest(b'9.9.9\xc2\x9b31m\xff') + b'\0' + PROGRAM,
    b'{"version":"9.9.9","assets":{"linux/amd64":"http://releases.example/x"}}\0' + PROGRAM,
    b'{"VERSION":"2","Assets":{"k":"u"}}', b'{"version":1.22}', b'{"assets":["x"]}',
    b'{"version":"1","assets":{"a":"x"},"Version":"2","ASSETS":{}}', b'null', b'[]',
    b'{"version":"1.21.0"}\n{"version":"2"} <html>', b'<html>404</html>',
    b'{"version":"}]\\"{","assets":{"a":"{"}}', b'{"version":"1.22.0","assets":{',
    b'{"version":"9","assets":{"linux/amd64":null},"checksums":{"linux/amd64":true}}',
]


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))
    for seed in seeds:
        name = hashlib.sha1(seed).hexdigest()
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(seed)


write('json_fuzz', JSON + PEOPLE + NAMES)
# render_fuzz: an optional --columns text, NUL, then the body; bodies alone use automatic
# columns and also feed the column aligner.
write('render_fuzz', JSON + PEOPLE + NAMES + ALIGN + [b'name,note,city\0' + PEOPLE[0]] + [b'name, id,,\0' + j for j in JSON[13:20]] +
      [b'nested\0[{"nested":{"a":1}}]', b' , \0[{"id":1}]',
       # found by the fuzzer: a walk over names that starts over after the row's last name
       b'jame, id,,\0[{"id":1,"n":3.0},{"id":2,"n":2.5},{"id":3,"o":1234566.5},{"id":4,"n":1300}]',
       b'id,deep\0[{"id":1,"deep":' + b'[{"k":' * 4999 + b'1' + b'}]' * 4999 + b'}]'])
write('config_readers_fuzz', CONFIG + JSON[:20])
write('update_fuzz', UPDATE)
