#!/usr/bin/env python3
"""A stateful HTTPS stand-in for the maker's cloud, for the sync agent's tests.

Listens on 127.0.0.1 (a free port, written to DIR/port) and keeps the cloud in memory: the
account lookup, the server time, the key-value store (paged keys, items, set and delete) and
the object store (upload, download, delete). Every request is recorded in DIR/requests.jsonl
before it is answered, and the state is written to DIR/state.json after it.

The test writes DIR/control.json; a new "sequence" starts over from it:
  "token"              the access token the account accepts
  "uid"                the user id the lookup answers
  "time"               the first server time in milliseconds (each time request adds 1000)
  "items"              {key: {"value": text, "deleted": bool, "timestamp": ms}}
  "objects"            {"KAVEL3/key/name": hex bytes}
  "faults"             [{"at": N, "kind": "drop" | "stall" | "garbage" | "status" | "kill" |
                         "short", "status": 503, "body": text, "pid": P}] for the Nth request
                       (from 1); "kill" ends process P with SIGKILL and leaves the request
                       unanswered; "short" announces more bytes than the body it sends and
                       closes the connection cleanly (a partial transfer)
  "refuse_token_from"  from the Nth request on, the token is refused (status 401)
  "account"            the account name the sign-in page answers ("user@test")
The sign-in page, /account/signin, answers the sign-in result (the token, the user id and the
account name as JSON), as the account service's last page does, for the program run by hand.
The certificates (a CA and a server certificate for IP 127.0.0.1 signed by it) are made with
openssl in CERTS when they are not there yet.
"""

import argparse
import http.server
import json
import os
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

PAGE_LIMIT = 1000


def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(folder, "server.pem")):
        return

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Kavel Test CA")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.tmp", "-days", "2", "-extfile", "ext.cnf")
    os.replace(os.path.join(folder, "server.tmp"), os.path.join(folder, "server.pem"))


class Cloud:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.control_text = None
        self.port = 0
        self.reset({})

    def reset(self, control):
        self.control = control
        self.token = control.get("token", "")
        self.uid = control.get("uid", "user1")
        self.account = control.get("account", "user@test")
        self.time = int(control.get("time", 1700000000000))
        self.items = {}
        for key, item in control.get("items", {}).items():
            self.items[key] = {"value": item.get("value", "{}"),
                               "deleted": bool(item.get("deleted", False)),
                               "timestamp": int(item.get("timestamp", self.time))}
        self.objects = {k: bytes.fromhex(v) for k, v in control.get("objects", {}).items()}
        self.faults = {int(f["at"]): f for f in control.get("faults", [])}
        self.refuse_from = int(control.get("refuse_token_from", 0))
        self.count = 0

    def reload(self):
        try:
            with open(os.path.join(self.folder, "control.json"), encoding="utf-8") as f:
                text = f.read()
        except FileNotFoundError:
            return
        if text != self.control_text:
            self.control_text = text
            self.reset(json.loads(text))

    def save(self):
        state = {"items": self.items,
                 "objects": {k: v.hex() for k, v in self.objects.items()},
                 "count": self.count}
        tmp = os.path.join(self.folder, "state.tmp")
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(state, f)
        os.replace(tmp, os.path.join(self.folder, "state.json"))

    def now(self):
        self.time += 1000
        return self.time

    def token_ok(self, query):
        if self.refuse_from and self.count >= self.refuse_from:
            return False
        return query.get("access_token", [""])[0] == self.token

    # Each answer: (status, content type, body bytes).
    def answer(self, method, target, body):
        url = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        path = urllib.parse.unquote(url.path)
        if path == "/account/signin":
            return self.json({"access_token": self.token, "userId": self.uid,
                              "signedInUserID": self.account, "token_type": "bearer",
                              "staySignedIn": "true"})
        if not self.token_ok(query):
            return 401, "application/json", b'{"error_code": 401, "rmsg": "invalid token"}'
        if path == "/auth/oauth2/getuserinfo":
            server = {"region": "test", "name": "test", "port": "",
                      "address": "127.0.0.1:%d" % self.port}
            return self.json({"rcode": 0, "uid": self.uid,
                              "geo_user_region": {"primary": [server], "secondary": 0,
                                                  "expdate": "0"}})
        if path == "/kv/timestamp":
            return self.json({"rcode": 0, "serverTimestamp": self.now()})
        if path == "/kv/keys":
            return self.keys(query)
        if path == "/kv/item":
            key = query.get("key", [""])[0]
            item = self.items.get(key)
            if item is None:
                return self.json({"rcode": 32002, "rmsg": "no such key"})
            return self.json({"rcode": 0, "list": [dict(key=key, **item)]})
        if path == "/kv/":
            return self.write_items(query.get("action", [""])[0], body)
        if path.startswith("/store/"):
            return self.store(path[len("/store/"):], query.get("action", [""])[0], body,
                              query.get("file_name", [""])[0])
        return 404, "application/json", b'{"rcode": 404}'

    def json(self, value):
        return 200, "application/json", json.dumps(value).encode("utf-8")

    def keys(self, query):
        start = query.get("start", [""])[0]
        count = max(1, min(PAGE_LIMIT, int(query.get("count", ["50"])[0] or "50")))
        keys = sorted(self.items)
        if start:
            keys = [k for k in keys if k >= start]
        page, rest = keys[:count], keys[count:]
        listing = [{"key": k, "timestamp": self.items[k]["timestamp"],
                    "deleted": self.items[k]["deleted"], "size": len(self.items[k]["value"])}
                   for k in page]
        top = max([i["timestamp"] for i in self.items.values()], default=0)
        return self.json({"rcode": 0, "nextKey": rest[0] if rest else "", "maxTimestamp": top,
                          "list": listing})

    def write_items(self, action, body):
        try:
            elements = json.loads(body.decode("utf-8"))
        except ValueError:
            return self.json({"rcode": 49503})
        results = []
        for e in elements if isinstance(elements, list) else []:
            key = e.get("key", "") if isinstance(e, dict) else ""
            stamp = e.get("timestamp") if isinstance(e, dict) else None
            stamp = int(stamp) if isinstance(stamp, int) else self.now()
            if action == "set":
                self.items[key] = {"value": e.get("value", ""), "deleted": False,
                                   "timestamp": stamp}
                results.append({"rcode": 0})
            elif action == "delete":
                item = self.items.get(key)
                if item is None or item["deleted"]:
                    results.append({"rcode": 32002})
                else:
                    item["deleted"], item["timestamp"] = True, stamp
                    results.append({"rcode": 0})
        return self.json({"rcode": 0, "list": results})

    def store(self, name, action, body, file_name=""):
        if action == "upload":
            # An upload names the key's folder; the object is the file name inside it.
            if file_name:
                name = name + "/" + file_name
            self.objects[name] = multipart_file(body)
            return self.json({"rcode": 0})
        if action == "download":
            data = self.objects.get(name)
            if data is None:
                return self.json({"rcode": 32002, "rmsg": "no such object"})
            return 200, "application/octet-stream", data
        if action == "delete":
            if self.objects.pop(name, None) is None:
                return self.json({"rcode": 32002, "rmsg": "no such object"})
            return self.json({"rcode": 0})
        return self.json({"rcode": 49501})


def multipart_file(body):
    """The content of the first part of a multipart body."""
    start = body.find(b"\r\n\r\n")
    if start < 0:
        return body
    end = body.rfind(b"\r\n--")
    return body[start + 4:end if end > start else len(body)]


def make_handler(cloud):
    log_path = os.path.join(cloud.folder, "requests.jsonl")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def read_body(self):
            if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
                body = b""
                while True:
                    size = int(self.rfile.readline().strip().split(b";")[0], 16)
                    if size == 0:
                        self.rfile.readline()
                        return body
                    body += self.rfile.read(size)
                    self.rfile.readline()
            length = int(self.headers.get("Content-Length", "0"))
            return self.rfile.read(length) if length else b""

        def handle_request(self):
            body = self.read_body()
            with cloud.lock:
                cloud.reload()
                cloud.count += 1
                record = {"n": cloud.count, "method": self.command, "target": self.path,
                          "headers": [[k, v] for k, v in self.headers.items()],
                          "body_hex": body.hex()}
                with open(log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record) + "\n")
                fault = cloud.faults.get(cloud.count)
                if fault is None:
                    status, kind, payload = cloud.answer(self.command, self.path, body)
                cloud.save()
            if fault is not None:
                what = fault.get("kind")
                if what == "kill":
                    pid = int(fault.get("pid", 0))
                    if pid > 0:
                        try:
                            os.kill(pid, signal.SIGKILL)
                        except OSError:
                            pass
                    self.close_connection = True
                    return
                if what == "drop":
                    self.close_connection = True
                    return
                if what == "stall":
                    time.sleep(float(fault.get("seconds", 30)))
                    self.close_connection = True
                    return
                status = int(fault.get("status", 200))
                kind = "application/json"
                payload = fault.get("body", "not json {").encode("utf-8") \
                    if what == "garbage" else fault.get("body", "{}").encode("utf-8")
            # One request a connection: a dropped answer is never retried on a fresh connection
            # behind the client's back, so a fault hits the request it names.
            self.close_connection = True
            self.send_response(status)
            self.send_header("Connection", "close")
            self.send_header("Content-Type", kind)
            short = fault is not None and fault.get("kind") == "short"
            self.send_header("Content-Length", str(len(payload) + (64 if short else 0)))
            self.end_headers()
            try:
                self.wfile.write(payload)
                if short:
                    self.wfile.flush()
                    # A clean TLS close: the client sees the body end early, not a broken link.
                    self.connection.unwrap()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                self.close_connection = True

        do_GET = handle_request
        do_POST = handle_request
        do_PUT = handle_request
        do_DELETE = handle_request

    return Handler


def exit_with_parent():
    """Ends the server when the test program that started it is gone."""
    parent = os.getppid()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent:
            os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--certs", required=True)
    args = parser.parse_args()

    make_certificates(args.certs)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, "server.pem"),
                            os.path.join(args.certs, "server.key"))
    cloud = Cloud(args.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(cloud))
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    cloud.port = server.server_address[1]
    port_tmp = os.path.join(args.dir, "port.tmp")
    with open(port_tmp, "w") as f:
        f.write(str(cloud.port))
    os.replace(port_tmp, os.path.join(args.dir, "port"))
    threading.Thread(target=exit_with_parent, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
