#!/usr/bin/env python3
"""Reads an HTTP multipart body with Python's email parser and prints its parts as JSON.

Usage: parse_multipart.py CONTENT_TYPE BODY_FILE
"""
import email
import email.policy
import json
import sys

content_type, body_file = sys.argv[1], sys.argv[2]
with open(body_file, "rb") as f:
    body = f.read()
message = email.message_from_bytes(
    b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body, policy=email.policy.HTTP)
parts = []
for part in message.iter_parts():
    payload = part.get_payload(decode=True) or b""
    parts.append({
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "type": part.get_content_type(),
        "cte": part.get("Content-Transfer-Encoding"),
        "hex": payload.hex(),
    })
print(json.dumps({"multipart": message.is_multipart(), "parts": parts}))
