// WebDAV folder listings: a multistatus answer as the lines of a BROWSE
// listing, with the folder itself, entries outside it and unusable names
// left out.
#include <gtest/gtest.h>

#include <string>

#include "crud/dav_listing.h"

namespace {

TEST(DavListing, AMultistatusBecomesTheFoldersListing) {
  const std::string xml =
      "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
      "<D:response><D:href>/dav/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
      "</D:prop></D:propstat></D:response>"
      "<D:response><D:href>http://h:1/dav/a%20b.html</D:href><D:propstat><D:prop>"
      "<D:getcontenttype>text/html; charset=utf-8</D:getcontenttype><D:resourcetype/></D:prop></D:propstat>"
      "</D:response>"
      "<d:response><d:href>/dav/sub/</d:href><d:propstat><d:prop><d:getcontenttype>httpd/unix-directory"
      "</d:getcontenttype><d:resourcetype><d:collection/></d:resourcetype></d:prop></d:propstat></d:response>"
      "<response><href>/dav/raw</href></response>"
      "<D:response><D:href>/dav/deep/x.gif</D:href></D:response>"   // not a child of the folder
      "<D:response><D:href>/other/y.gif</D:href></D:response>"      // outside it
      "<D:response><D:href>/dav/%2e%2e</D:href></D:response>"
      "<D:response><D:href>/dav/bad%0aname</D:href></D:response>"
      "<D:response><D:href>/dav/cut";  // a body cut short
  EXPECT_EQ(DavListingToBrowse(xml, "/dav/"), "text/html a b.html\napplication/x-wenddir sub\n*/* raw\n");
  EXPECT_EQ(DavListingToBrowse(xml, "/dav"), DavListingToBrowse(xml, "/dav/"));
  EXPECT_EQ(DavListingToBrowse("", "/"), "");
  EXPECT_EQ(DavListingToBrowse("<a><b", "/"), "");
}

}  // namespace
