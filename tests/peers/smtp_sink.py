#!/usr/bin/python3
"""SMTP sink for the network tests: accepts every message on ADDR:PORT and
stores it as DIR/mail-N.txt: the envelope ("X-Envelope-From:", one
"X-Envelope-To:" per recipient, "X-Helo:"), then the data exactly as it
arrived (line ends as sent, dot-stuffing already undone by the server).

usage: smtp_sink.py DIR ADDR PORT
"""
import asyncio
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "mail-%d.txt" % self.count)
        head = "X-Envelope-From: %s\r\n" % envelope.mail_from
        for r in envelope.rcpt_tos:
            head += "X-Envelope-To: %s\r\n" % r
        head += "X-Helo: %s\r\n" % (session.host_name or "")
        tmp = path + ".part"
        with open(tmp, "wb") as f:
            f.write(head.encode("latin-1") + envelope.original_content)
        os.rename(tmp, path)
        return "250 Message accepted"


def main():
    folder, addr, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    handler = Sink(folder)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, enable_SMTPUTF8=False, decode_data=False,
                                        hostname="sink.test"), addr, port))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    # Bounded life: a peer left behind ends by itself.
    loop.call_later(float(os.environ.get("PEER_LIFETIME", "600")), loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
