#!/usr/bin/env bash
# lighttpd serving DIR/www.
source "$(dirname "$0")/common.sh"
need lighttpd
mkdir -p "$DIR/www/private" "$DIR/www/dir" "$DIR/www/dav"
printf '<HTML><HEAD><TITLE>Index</TITLE></HEAD><BODY>hello</BODY></HTML>\n' > "$DIR/www/index.html"
printf '<HTML><BODY>secret page</BODY></HTML>\n' > "$DIR/www/private/page.html"
printf '<HTML><BODY>folder</BODY></HTML>\n' > "$DIR/www/dir/index.html"
printf '<HTML><HEAD><TITLE>Shared</TITLE></HEAD><BODY>shared page</BODY></HTML>\n' > "$DIR/www/dav/page.html"
printf 'alice:secret\n' > "$DIR/users"
# Pages under /dav/ take PUT, as an ordinary WebDAV server does (with ETag
# and Last-Modified on what it serves), when lighttpd's module is there.
modules='"mod_auth", "mod_authn_file", "mod_redirect", "mod_accesslog"'
dav=""
if [ -e /usr/lib/lighttpd/mod_webdav.so ]; then
  modules="$modules, \"mod_webdav\""
  dav='$HTTP["url"] =~ "^/dav/" { webdav.activate = "enable"  webdav.is-readonly = "disable" }'
fi
base="http://$ADDR:$PORT"
cat > "$DIR/lighttpd.conf" <<CONF
server.document-root = "$DIR/www"
server.bind = "$ADDR"
server.port = $PORT
server.errorlog = "$DIR/error.log"
# One line a request, method and path, for the tests that check what was sent.
accesslog.filename = "$DIR/access.log"
accesslog.format = "%m %U"
# Files the tests change are served anew at once.
server.stat-cache-engine = "disable"
server.modules = ($modules)
mimetype.assign = (".html" => "text/html", ".htm" => "text/html", ".txt" => "text/plain", ".bin" => "application/octet-stream", ".gif" => "image/gif", ".stl" => "application/x-wendstyle", ".wdm" => "application/x-wendmap", ".wdd" => "application/x-wenddoc")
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
$dav
CONF
exec timeout "$LIFETIME" lighttpd -D -f "$DIR/lighttpd.conf"
