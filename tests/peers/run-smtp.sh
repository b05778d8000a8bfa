#!/usr/bin/env bash
# aiosmtpd storing every message in DIR.
source "$(dirname "$0")/common.sh"
need /usr/bin/python3
if ! /usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null; then
  echo "peer: python3-aiosmtpd is not installed (run scripts/setup)" >&2
  exit 127
fi
exec timeout "$LIFETIME" /usr/bin/python3 "$PEERS/smtp_sink.py" "$DIR" "$ADDR" "$PORT"
