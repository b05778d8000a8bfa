// Downloads: an answer the editor cannot show is written into the file the
// user names while it arrives, with the Download dialog showing the path
// and the transfer's state; the dialog closes when the file is complete.
// Stop aborts the transfer, keeps what arrived in the file and says
// "Stopped: " and the path until the dialog is closed.
#include <atomic>
#include <fstream>
#include <thread>

#include <algorithm>

#include "platform/testing/xvt_test_dlg.h"
#include "platform/toolkit/xvt_ctl.h"
#include "platform/toolkit/xvt_proc.h"
#include "shell/download.h"
#include "shell_harness.h"

namespace {

// A server that sends an answer of `length` bytes in pieces of 1000 with
// a pause between them; with `stall` it sends the first piece and then
// waits, so the download runs until it is stopped.
struct SlowServer {
  // The socket is bound and listening before the thread starts, so a client that connects right
  // after construction waits in the backlog even if accept has not run yet. The thread takes one
  // connection and then ends, so each server serves a single download.
  explicit SlowServer(bool stall, int length = 100000) : stall(stall), length(length) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    // Port 0 was left in the address for bind, which makes the system pick a free port; the number
    // is read back here for Url().
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048];
      (void)!read(c, buf, sizeof buf);
      const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(this->length) + "\r\n\r\n";
      (void)!write(c, head.data(), head.size());
      // A length of 2500 goes out as pieces of 1000, 1000 and 500. With 20000 the pauses add up to
      // about 400 ms, long enough to catch the download while it runs.
      for (int sent = 0; sent < this->length && !stop; sent += 1000) {
        const std::string piece(static_cast<size_t>(std::min(1000, this->length - sent)), Byte(sent / 1000));
        (void)!write(c, piece.data(), piece.size());
        // The header promised the full length, so after this one piece the client still expects
        // more and the transfer stays open until `stop` is set.
        if (this->stall) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      while (this->stall && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(c);
    });
  }
  // The order matters: `stop` ends the sending and stalling loops, shutdown wakes an accept that
  // no client ever reached, and join comes last because the thread reads this object's members.
  ~SlowServer() {
    stop = true;
    shutdown(fd, SHUT_RDWR);
    close(fd);
    thread.join();
  }
  // Piece 0 is all 'a', piece 25 all 'z', and piece 26 starts again at 'a', so lost or swapped
  // neighbouring pieces show up in a comparison.
  static char Byte(int piece) { return static_cast<char>('a' + piece % 26); }
  // Repeats the piece sizes and bytes of the sending loop; the two must be changed together.
  std::string Body() const {
    std::string out;
    for (int sent = 0; sent < length; sent += 1000) out += std::string(static_cast<size_t>(std::min(1000, length - sent)), Byte(sent / 1000));
    return out;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/big.bin"; }
  bool stall;
  int length;
  int fd = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
};

class DownloadRun : public ShellRun {
 protected:
  // The field is emptied first so that the typed URL does not join the address already there. A
  // failed ASSERT leaves only this helper; the calling test runs on.
  void Open(const std::string& url) {
    PageWindow* pw = Window();
    XvtWindow loc = xvt_win_get_ctl(pw->bar, kBarLocationList);
    xvt_vobj_set_title(loc, "");
    ASSERT_TRUE(xvt_test_ctl_type(loc, url.c_str()));
    ASSERT_TRUE(xvt_test_ctl_key(loc, XvtTestDlgKey::Enter));
  }
  void StartOnAPage() {
    std::ofstream(userDir + "/p.html") << "<HTML><HEAD><TITLE>P</TITLE></HEAD><BODY><P>x</BODY></HTML>";
    Start({userDir + "/p.html"});
    ASSERT_TRUE(TickUntil([&] { return Shows("P"); }));
  }
  static std::string Text(XvtWindow dlg, short id) {
    char buf[1100] = {};
    return xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf) ? buf : "";
  }
};

TEST_F(DownloadRun, TheAnswerGoesToTheChosenFileAndTheDialogClosesAtTheEnd) {
  SlowServer server(false, 20000);
  StartOnAPage();
  const std::string target = userDir + "/saved.bin";
  // Answers are queued before Open, so they are ready when the chooser comes up during the ticks.
  xvt_test_push_chooser(target.c_str());
  if (xvt_proc_find("xdg-open")) xvt_test_push_answer(2);  // not opened now
  Open(server.Url());
  ASSERT_TRUE(TickUntil([&] { return !DownloadRecords().empty(); })) << "no download started";
  // The handle is copied because the record is gone once the download completes, and the dialog's
  // closing is checked after that.
  XvtWindow dlg = DownloadRecords()[0]->dialog;
  ASSERT_TRUE(xvt_vobj_is_valid(dlg));
  EXPECT_EQ(Text(dlg, 3), target);
  ASSERT_TRUE(TickUntil([&] { return DownloadRecords().empty() && !crud_busy(); }));
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  EXPECT_EQ(FileBytes(target), server.Body());
  EXPECT_EQ(std::string(Window()->view->doc->title), "P");  // the page stays
  ASSERT_EQ(xvt_test_choosers_seen().size(), 1u);
  EXPECT_NE(xvt_test_choosers_seen()[0].find("big.bin"), std::string::npos) << xvt_test_choosers_seen()[0];
}

TEST_F(DownloadRun, StopKeepsWhatArrivedAndSaysSo) {
  SlowServer server(true);
  StartOnAPage();
  const std::string target = userDir + "/part.bin";
  xvt_test_push_chooser(target.c_str());
  Open(server.Url());
  ASSERT_TRUE(TickUntil([&] {
    // The stalled server sends exactly 1000 bytes, so this position means the whole first piece
    // was written and the file's content after Stop is known.
    return !DownloadRecords().empty() && DownloadRecords()[0]->file && std::ftell(DownloadRecords()[0]->file) >= 1000;
  })) << "the download's first bytes";
  DownloadRecord* r = DownloadRecords()[0];
  XvtWindow dlg = r->dialog;
  ASSERT_TRUE(xvt_vobj_is_valid(dlg));
  ASSERT_TRUE(xvt_test_ctl_click(xvt_win_get_ctl(dlg, 1)));
  EXPECT_EQ(Text(dlg, 3), "Stopped: " + target);
  // The record outlives the transfer: `r` is still read here, and the list empties only after the
  // dialog is closed.
  ASSERT_TRUE(TickUntil([&] { return r->done && !crud_busy(); }));
  // The dialog stays, saying so; the file holds what arrived; nobody asks
  // to open a file cut short.
  EXPECT_TRUE(xvt_vobj_is_valid(dlg));
  EXPECT_EQ(Text(dlg, 3), "Stopped: " + target);
  EXPECT_EQ(FileBytes(target), std::string(1000, 'a'));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  xvt_test_close_box(dlg);
  xvt_test_step();
  EXPECT_FALSE(xvt_vobj_is_valid(dlg));
  EXPECT_TRUE(DownloadRecords().empty());
}

TEST_F(DownloadRun, ClosingTheDialogOfARunningDownloadStopsIt) {
  SlowServer server(true);
  StartOnAPage();
  const std::string target = userDir + "/closed.bin";
  xvt_test_push_chooser(target.c_str());
  Open(server.Url());
  // Waits for the dialog alone, not for data, so the close may come before any byte is in the
  // file.
  ASSERT_TRUE(TickUntil([&] { return !DownloadRecords().empty() && DownloadRecords()[0]->dialog != NULL_WIN; }));
  xvt_test_close_box(DownloadRecords()[0]->dialog);
  ASSERT_TRUE(TickUntil([&] { return DownloadRecords().empty() && !crud_busy(); }));
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
}

TEST_F(DownloadRun, AFileThatCannotBeMadeAsksAgain) {
  SlowServer server(true);
  StartOnAPage();
  const std::string target = userDir + "/second.bin";
  // The parent folder does not exist, so opening this file fails. The queue follows the order of
  // the questions: first path, message box, second path.
  xvt_test_push_chooser((userDir + "/no such folder/x.bin").c_str());
  xvt_test_push_answer(1);  // "Couldn't open save file"
  xvt_test_push_chooser(target.c_str());
  Open(server.Url());
  ASSERT_TRUE(TickUntil([&] { return !DownloadRecords().empty(); }));
  EXPECT_EQ(std::string(DownloadRecords()[0]->path), target);
  ASSERT_EQ(xvt_test_boxes_seen().size(), 1u);
  EXPECT_NE(xvt_test_boxes_seen()[0].find("Couldn't open save file"), std::string::npos) << xvt_test_boxes_seen()[0];
  // The server never finishes its answer, so closing the dialog is what ends this download.
  xvt_test_close_box(DownloadRecords()[0]->dialog);
  ASSERT_TRUE(TickUntil([&] { return DownloadRecords().empty() && !crud_busy(); }));
}

TEST_F(DownloadRun, CancelInTheChooserAbortsTheFetch) {
  SlowServer server(true);
  StartOnAPage();
  xvt_test_push_chooser(nullptr);
  Open(server.Url());
  // An empty record list is also true before the fetch begins, so the wait is for the chooser to
  // have been shown.
  ASSERT_TRUE(TickUntil([&] { return xvt_test_choosers_seen().size() == 1 && !crud_busy(); }));
  EXPECT_TRUE(DownloadRecords().empty());
  EXPECT_TRUE(xvt_test_boxes_seen().empty());
  EXPECT_EQ(std::string(Window()->view->doc->title), "P");
}

}  // namespace
