#!/usr/bin/env bash
# lighttpd serving DIR/www.
source "$(dirname "$0")/common.sh"
need lighttpd
mkdir -p "$DIR/www/private" "$DIR/www/dir"
printf '<HTML><HEAD><TITLE>Index</TITLE></HEAD><BODY>hello</BODY></HTML>\n' > "$DIR/www/index.html"
printf '<HTML><BODY>secret page</BODY></HTML>\n' > "$DIR/www/private/page.html"
printf '<HTML><BODY>folder</BODY></HTML>\n' > "$DIR/www/dir/index.html"
printf 'alice:secret\n' > "$DIR/users"
base="http://$ADDR:$PORT"
cat > "$DIR/lighttpd.conf" <<CONF
server.document-root = "$DIR/www"
server.bind = "$ADDR"
server.port = $PORT
server.errorlog = "$DIR/error.log"
# Files the tests change are served anew at once.
server.stat-cache-engine = "disable"
server.modules = ("mod_auth", "mod_authn_file", "mod_redirect")
mimetype.assign = (".html" => "text/html", ".txt" => "text/plain", ".bin" => "application/octet-stream", ".gif" => "image/gif")
index-file.names = ("index.html")
auth.backend = "plain"
auth.backend.plain.userfile = "$DIR/users"
auth.require = ("/private/" => ("method" => "basic", "realm" => "Brelvo Test", "require" => "valid-user"))
url.redirect = (
  "^/chain1\$" => "$base/chain2",
  "^/chain2\$" => "$base/chain3",
  "^/chain3\$" => "/index.html",
  "^/self\$" => "$base/self",
  "^/dir\$" => "$base/dir/"
)
CONF
exec timeout "$LIFETIME" lighttpd -D -f "$DIR/lighttpd.conf"
