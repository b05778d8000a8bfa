// Input filters: a fetch of an input-filter kind (16 and up, one kind per
// row of the table) runs that row's filter program on the fetched file and
// shows what it writes to its standard output as an HTML page. The program
// is started with an argument vector, never through a shell: the filter's
// own words, then the file as one argument of its own.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CrudDocInfo;
struct DocStream;
struct FetchJob;

// The first input-filter kind.
constexpr int32_t kFetchInputFilter = 16;
// A filter that has not ended after this long is stopped.
constexpr int kInputFilterTimeoutMs = 20000;

using InputFilterTable = std::vector<std::pair<std::string, std::string>>;  // {format name, filter}
void InputFilterTableSet(InputFilterTable table);
const InputFilterTable& InputFilterTableGet();

// The argument vector of a filter for `file`: the filter's words (blanks
// separate them, double quotes group them), then the file; a file name
// that could be taken for an option is given as "./NAME". Empty when the
// filter names no program.
std::vector<std::string> InputFilterArgs(const char* filter, const char* file);

// The step for the input-filter kinds: 1 when the answer was handled (shown
// filtered, or the failure said), 0 when there is no filter for the kind.
int InputFilterRun(DocStream* stream, FetchJob* job, const CrudDocInfo& info);
