// Shared by the applet host's files only.
#pragma once
#include <string>

#include "applets/applets.h"

const AppletHostHooks& AppletHostHooksGet();
void AppletViewForget(View* view);
// A reply line naming a detached applet ("~" id).
void AppletDetachedReply(const std::string& line);
void AppletPlaceholdersReset();
