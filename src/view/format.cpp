// Paragraph formatting and whole-view layout.
#include "view/layout.h"

#include "view/view.h"
#include "view/vpara.h"

namespace {
LayoutHooks layoutHooks;
}

void LayoutHooksInstall(const LayoutHooks& h) { layoutHooks = h; }
const LayoutHooks& LayoutHooksGet() { return layoutHooks; }

int ViewPushParaStyle(View*, vpara*) { return 0; }
int ViewSetupParaStyle(View*, vpara*) { return 0; }
int ViewSetupParaStyleChain(View*, vpara*) { return 0; }
vpara* ViewBuildVparas(View*, vpara*, Para*, int32_t, int, vpara*) { return nullptr; }
void ViewFormatPara(View*, vpara*, Para*, int32_t, int) {}
int ViewTryQuickRewrap(View*, vpara*, Para*, int32_t, int32_t) { return 0; }
void FormObjectsReparent(vpara*, Para*, Para*) {}
void ViewCheckDrawWindow(View*) {}
void ViewRelayout(View*) {}
void DocRelayoutViews(DocInfo*) {}
void ViewFreeLayout(View*) {}
void VparaFreeList(View*, vpara*) {}
