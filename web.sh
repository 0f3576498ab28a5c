#!/usr/bin/env bash
# Builds the web page and serves it at http://localhost:8080 (Ctrl-C stops the server);
# PELOMAR_WEB_PORT chooses another port.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/web/build.sh"
port="${PELOMAR_WEB_PORT:-8080}"
if ! python3 -c 'import socket, sys; socket.create_server(("127.0.0.1", int(sys.argv[1])))' \
        "$port" 2>/dev/null; then
    echo "web.sh: port $port is taken or not a port; choose another with PELOMAR_WEB_PORT" >&2
    exit 1
fi
echo "Serving the demo at http://localhost:$port (Ctrl-C stops)"
exec python3 "$top/web/serve.py" "$port" "${PELOMAR_WEB_BUILD_DIR:-$top/build-web}/site"
