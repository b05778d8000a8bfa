#!/usr/bin/env bash
# dnsmasq answering for brelvo.test only and forwarding nothing.
source "$(dirname "$0")/common.sh"
need dnsmasq
records=(--host-record=www.brelvo.test,127.0.0.1 --cname=alias.brelvo.test,www.brelvo.test)
for i in $(seq 1 20); do records+=("--host-record=name$i.brelvo.test,127.0.1.$i"); done
exec timeout "$LIFETIME" dnsmasq --no-daemon --conf-file=/dev/null --listen-address="$ADDR" \
  --bind-interfaces --port="$PORT" --no-resolv --no-hosts --local=/test/ --pid-file="$DIR/dnsmasq.pid" \
  --log-facility="$DIR/dnsmasq.log" "${records[@]}"
