// What the images layer gives the page view and the document layer:
// ImagesInstallHooks() installs the image services of the view (image
// entries, sizes, drawing frames) and of the document layer (background
// images, purging), so pages show their pictures. Call it once at start-up,
// after the view's and the document's own hooks are installed.
#pragma once

struct View;
struct InlineObject;

void ImagesInstallHooks();

// One animation tick of a view (every 50 ms from the page windows' idle
// work): marquees and animated images step.
void ViewAnimationTick(View* view);
void ViewAnimateImageStep(View* view, InlineObject* obj);
