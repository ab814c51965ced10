"""A private SMTP server for the tests, built on aiosmtpd.

Usage: smtp_server.py MODE PORT OUTDIR [CERT KEY]
MODE: starttls  - offers STARTTLS, requires it before AUTH; accepts user "feedback"
                  with password "s3cret"
      plain     - no TLS at all; would accept any login
      refuse    - offers STARTTLS but refuses every login
Every message received is written to OUTDIR as JSON: envelope, decoded headers, body;
every login attempt is noted in OUTDIR/auth-attempt.txt.
Prints "READY" once it listens.
"""
import asyncio
import email
import email.header
import email.policy
import email.utils
import json
import os
import signal
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def header_text(value):
    parts = email.header.decode_header(value or "")
    return "".join(p.decode(c or "ascii") if isinstance(p, bytes) else p for p, c in parts)


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content)
        name, address = email.utils.parseaddr(header_text(message["From"]))
        payload = message.get_payload(decode=True) or b""
        charset = message.get_content_charset()
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from_name": name,
            "from_address": address,
            "to": header_text(message["To"]),
            "subject": header_text(message["Subject"]),
            "charset": charset,
            "body": payload.decode(charset or "ascii"),
            "login": session.auth_data.login.decode() if session.authenticated else None,
            "tls": session.ssl is not None,
        }
        self.count += 1
        path = os.path.join(self.folder, "mail%d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as out:
            json.dump(record, out, ensure_ascii=False)
        os.replace(path + ".part", path)
        return "250 OK"


def authenticator(accept, folder):
    def check(server, session, envelope, mechanism, auth_data):
        # Every login attempt is recorded, so a test can tell credentials never came.
        with open(os.path.join(folder, "auth-attempt.txt"), "a", encoding="utf-8") as out:
            out.write("tls=%s\n" % (session.ssl is not None))
        if not accept or not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = auth_data.login == b"feedback" and auth_data.password == b"s3cret"
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return check


def main():
    mode, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    tls = None
    if mode in ("starttls", "refuse"):
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[4], sys.argv[5])
    kwargs = dict(hostname="127.0.0.1", port=port, ready_timeout=10)
    if tls is not None:
        kwargs.update(tls_context=tls, require_starttls=True,
                      authenticator=authenticator(mode == "starttls", folder), auth_required=True)
    else:
        kwargs.update(authenticator=authenticator(True, folder), auth_require_tls=False)
    controller = Controller(Store(folder), **kwargs)
    controller.start()
    print("READY", flush=True)
    try:
        signal.pause()  # serves until the test stops this process
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
