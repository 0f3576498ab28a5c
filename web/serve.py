#!/usr/bin/python3
"""Serves the built web page on 127.0.0.1 with caching headers that fit its layout: the files
in the build's hashed folder (v-HASH/) never change under their names and may be kept for a
year; index.html and the service worker are checked again at every visit, so that a new build
is seen at once.

    serve.py PORT SITE_DIR"""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        if self.path.startswith("/v-"):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    port, site = int(sys.argv[1]), sys.argv[2]
    handler = functools.partial(Handler, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
