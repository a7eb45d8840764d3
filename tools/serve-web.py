#!/usr/bin/python3
"""serve-web.py DIR [--host ADDR] [--port N]: serves the browser build in DIR.

Listens on 127.0.0.1 unless --host says otherwise (0.0.0.0 lets a phone on the same network
in; browsers keep the offline copy only for pages from localhost or https). Port 0 (the
default) takes a free port; the address is printed on the first line. A file is sent
precompressed (.br, then .gz beside it) when the browser accepts that encoding.
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html; charset=utf-8",
         ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml", ".json": "application/json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepted = self.headers.get("Accept-Encoding", "")
        encodings = [("br", ".br"), ("gzip", ".gz")]
        for encoding, suffix in encodings:
            packed = path + suffix
            if encoding in accepted and os.path.isfile(packed) and os.path.isfile(path):
                return self.send_file(packed, path, encoding)
        if os.path.isfile(path):
            return self.send_file(path, path, None)
        self.send_error(404, "not found")
        return None

    def send_file(self, real, name, encoding):
        f = open(real, "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        # The page checks for a newer build on every visit; the service worker keeps the copy.
        self.send_header("Cache-Control", "no-cache")
        if encoding:
            self.send_header("Content-Encoding", encoding)
            self.send_header("X-Unpacked-Length", str(os.path.getsize(name)))
        self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(real)))
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("RUNNER_SERVE_LOG"):
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description="Serves the browser build.")
    parser.add_argument("dir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"serve-web: {args.dir} holds no index.html (build the web preset first)")
    handler = functools.partial(Handler, directory=os.path.abspath(args.dir))
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    host, port = server.server_address[:2]
    print(f"serving the game at http://{'localhost' if host == '127.0.0.1' else host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
