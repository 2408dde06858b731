"""Serves a folder over HTTPS on 127.0.0.1, standing in for the release server.

    https_server.py FOLDER CERT KEY PORT_FILE [--slow SECONDS]

Listens on a free port and writes its number to PORT_FILE once it accepts connections.
--slow holds every answer but the manifest that long before it starts, so a test can look
at the program's folder while a download is under way. Requests are logged on stderr.
"""
import argparse
import functools
import http.server
import ssl
import time


def main():
    args = argparse.ArgumentParser()
    args.add_argument("folder")
    args.add_argument("cert")
    args.add_argument("key")
    args.add_argument("port_file")
    args.add_argument("--slow", type=float, default=0)
    opts = args.parse_args()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if opts.slow and not self.path.endswith(".json"):
                time.sleep(opts.slow)
            super().do_GET()

    handler = functools.partial(Handler, directory=opts.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(opts.cert, opts.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(opts.port_file, "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
