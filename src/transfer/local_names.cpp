#include "transfer/local_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "document/filenames.h"

namespace {

LocalNameHooks hooks;

// The characters tried in turn when a name is taken.
constexpr char kSequence[] = "0123456789_abcdefghijklmnopqrstuvwxyz";
// The name buffer holds this many characters.
constexpr size_t kNameMax = 255;

bool Taken(MiniWebDoc* mw, const char* name) { return hooks.miniWebHasPart && hooks.miniWebHasPart(mw, name); }

bool Invalid(const char* name, MiniWebDoc* mw) { return !LocalNameIsPlain(name) || FileNameInvalid(name, mw, nullptr, 0); }

// Changes a taken name with the next character: a short stem (before the
// first ".") grows by it, a stem of 8 or more has its last character
// replaced. False when the name cannot change within the buffer.
bool Vary(std::string& name, char c) {
  const size_t dot = name.find('.');
  const size_t stem = dot == std::string::npos ? name.size() : dot;
  if (stem < 8) {
    if (name.size() >= kNameMax) return false;
    name.insert(stem, 1, c);
  } else {
    name[stem - 1] = c;
  }
  return true;
}

}  // namespace

void LocalNameHooksInstall(const LocalNameHooks& h) { hooks = h; }

bool LocalNameIsPlain(const char* name) {
  if (!name || !*name || name[0] == '-') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

char* UniqueLocalName(const char* destination, MiniWebDoc* mw) {
  if (!destination) return nullptr;
  const char* slash = std::strrchr(destination, '/');
  const std::string dir(destination, slash ? static_cast<size_t>(slash + 1 - destination) : 0);
  const std::string original = slash ? slash + 1 : destination;
  std::string name = original.substr(0, kNameMax);
  for (;;) {
    // Only a last component is ever a name here.
    const size_t sep = name.find_last_of("/\\");
    if (sep != std::string::npos) name.erase(0, sep + 1);
    char buf[kNameMax + 1];
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    FileNameFix(buf, sizeof buf, mw, nullptr, 0);
    name = buf;
    // What the rules cannot mend (an option-like or dot name) gets a plain
    // stem the user can change.
    while (!name.empty() && (name[0] == '-' || name[0] == '.')) name.erase(0, 1);
    if (name.empty()) name = "file";
    for (size_t i = 0; i < sizeof kSequence - 1 && Taken(mw, name.c_str()); ++i)
      if (!Vary(name, kSequence[i])) break;
    if (!hooks.askName) return nullptr;
    std::snprintf(buf, sizeof buf, "%s", name.c_str());
    if (!hooks.askName(original.c_str(), buf, sizeof buf)) return nullptr;
    name = buf;
    if (!Invalid(name.c_str(), mw) && !Taken(mw, name.c_str())) break;
  }
  return mystrdup((dir + name).c_str());
}
