#!/usr/bin/env python3
"""A time-stamping authority (RFC 3161 over HTTP) on the loopback address, for the fleet test.

    tsa.py CONFIG FOLDER

Answers each POST with `openssl ts -reply -config CONFIG` (its [tsa] section names the
authority's certificate and key) and keeps every query it was sent as FOLDER/query-<n>.tsq, so
that the test can see what the signing tool asks for. Prints the port it listens on, then serves
until it is ended.
"""
import http.server
import os
import subprocess
import sys

config, folder = sys.argv[1], sys.argv[2]
count = 0


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global count
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        count += 1
        with open(os.path.join(folder, f"query-{count}.tsq"), "wb") as kept:
            kept.write(query)
        if self.headers.get("Content-Type") != "application/timestamp-query":
            self.send_error(415, "not a time-stamp query")
            return
        reply = subprocess.run(
            ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin"],
            input=query, capture_output=True, check=False)
        if reply.returncode != 0 or not reply.stdout:
            self.send_error(500, reply.stderr.decode(errors="replace")[:200])
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
print(server.server_address[1], flush=True)
server.serve_forever()
