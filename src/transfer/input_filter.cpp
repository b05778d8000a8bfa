/*
 * Hands a fetched file to an outside program and shows what it prints as a page. InputFilterRun
 * picks the table row from the job's kind, builds the arguments with InputFilterArgs, sends the
 * output to a temporary file and reads it into a string. That text becomes a new stored document,
 * which PageLoadFromStream turns into a page for the job's window.
 */
#include "transfer/input_filter.h"

#include <cstdio>
#include <cstring>

#include "base/command_words.h"
#include "base/encoding.h"
#include "base/mem.h"
#include "crud/request.h"
#include "crud/store.h"
#include "document/page.h"
#include "platform/sys/xvt_fsys.h"
#include "platform/toolkit/xvt_dm.h"
#include "platform/toolkit/xvt_proc.h"
#include "transfer/fetch.h"
#include "transfer/page_load.h"

namespace {

InputFilterTable table;

// Filtered pages are small; more than this is not shown.
constexpr size_t kOutputMax = 16u << 20;

const char* Tail(const char* text, size_t n) {
  const size_t len = std::strlen(text);
  return len > n ? text + (len - n) : text;
}

}  // namespace

void InputFilterTableSet(InputFilterTable t) { table = std::move(t); }
const InputFilterTable& InputFilterTableGet() { return table; }

// The file always goes last and as one word, so blanks in its name need no quoting. "-x.doc"
// becomes "./-x.doc", while "/tmp/a" stays as it is.
std::vector<std::string> InputFilterArgs(const char* filter, const char* file) {
  std::vector<std::string> words = SplitCommandWords(filter);
  if (words.empty() || words[0].empty()) return {};
  std::string f = file ? file : "";
  if (f.empty() || f[0] != '/') f = "./" + f;
  words.push_back(f);
  return words;
}

int InputFilterRun(DocStream* stream, FetchJob* job, const CrudDocInfo& info) {
  if (!job || job->kind < kFetchInputFilter) return 0;
  // With kFetchInputFilter at 16, kind 18 uses row 2. A kind past the last row returns 0, leaving
  // the answer to the caller.
  const size_t row = static_cast<size_t>(job->kind - kFetchInputFilter);
  if (row >= table.size()) return 0;
  const std::string& filter = table[row].second;
  const char* url = job->request && job->request->url ? job->request->url : job->url;
  const char* file = stream ? crud_doc_file(stream, 1) : nullptr;
  auto fail = [&](const char* why) {
    xvt_dm_post_error("The input filter %.100s could not read %.100s: %s", filter.c_str(),
                      Tail(url_unescape(url ? url : ""), 100), why);
    // A failure still counts as handled, so the caller gets 1 once the error is posted.
    return 1;
  };
  if (!file) return fail("the answer is not in a file");
  const std::string input = file;  // the store's name may be reused meanwhile
  const std::vector<std::string> words = InputFilterArgs(filter.c_str(), input.c_str());
  if (words.empty()) return fail("no program is named");
  std::vector<const char*> args;
  // The program name, words[0], is passed separately. The pointers borrow from words, which must
  // stay unchanged until the run ends.
  for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
  args.push_back(nullptr);
  const std::string out = xvt_fsys_temp_file(nullptr, "brelvo-filter-", ".html");
  if (out.empty()) return fail("no temporary file");
  int status = -1;
  const bool ran = xvt_proc_run_to_file(words[0].c_str(), args.data(), out.c_str(), kInputFilterTimeoutMs, &status);
  std::string html;
  const bool read = ran && status == 0 && xvt_fsys_read_file(out.c_str(), &html) && html.size() <= kOutputMax;
  // Removed before any result is tested, so the failure returns below leave no temporary file
  // behind.
  xvt_fsys_remove(out.c_str());
  if (!ran) return fail("the program could not be run or did not end");
  if (status != 0) return fail("the program failed");
  if (!read) return fail("its output could not be read");
  // The page shows under the fetched URL but is not the file there: it is
  // never editable, so no save writes HTML over the original.
  DocWriter* w = crud_new_doc(200, "text/html");
  crud_write(w, html.data(), static_cast<int32_t>(html.size()));
  const int32_t key = crud_finish(w);
  CrudDocInfo shown{};
  DocStream* s = crud_open(key, &shown);
  if (!s) return fail("its output could not be stored");
  // PageLoadParsed takes this bit as leave to edit, so it is cleared before the load.
  shown.flags &= ~1u;
  (void)info;
  DocInfo* doc = PageLoadFromStream(s, &shown, url, job->alt_url ? job->alt_url : job->url, kFetchAsHtml, nullptr,
                                    false, job->window, false);
  crud_close(s);
  if (doc) {
    doc->flags &= ~kDocEditApproved;
    ShowDocInWindow(job->window, doc, job->fragment, (job->flags & kFetchNewWindow) != 0, job, true);
  }
  return 1;
}
