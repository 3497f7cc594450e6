#!/usr/bin/env python3
# The static server of `./web.sh --serve`: the site's folder on 127.0.0.1,
# as Python's http.server serves it, with two things a site's server should
# do. The page, the service worker and the manifest go with
# "Cache-Control: no-cache", so the browser asks again each time and an
# update is seen at once (the rest is named in the worker's list, which it
# fetches past the HTTP cache). A file with a .gz copy beside it (web.sh
# writes them) goes as that copy with "Content-Encoding: gzip" when the
# browser accepts gzip.
#
#   python3 web/serve.py SITE [PORT]
import http.server
import os
import sys

kNoCache = {"index.html", "sw.js", "manifest.webmanifest"}


def AcceptsGzip(header):
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            q = params.strip()
            return not (q.startswith("q=") and float(q[2:] or 0) == 0)
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".txt": "text/plain; charset=utf-8",
        ".html": "text/html; charset=utf-8",
    }

    def File(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        return path

    def send_head(self):
        path = self.File()
        gz = path + ".gz"
        if not (os.path.isfile(path) and os.path.isfile(gz) and AcceptsGzip(self.headers.get("Accept-Encoding"))):
            return super().send_head()
        f = open(gz, "rb")
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return f

    def end_headers(self):
        path = self.File()
        if os.path.basename(path) in kNoCache:
            self.send_header("Cache-Control", "no-cache")
        if os.path.isfile(path + ".gz"):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


if __name__ == "__main__":
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8015
    handler = lambda *a, **k: Handler(*a, directory=site, **k)
    with http.server.HTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {site} on http://127.0.0.1:{port}/", flush=True)
        server.serve_forever()
