// What the images layer gives the page view and the document layer:
// ImagesInstallHooks() installs the image services of the view (image
// entries, sizes, drawing frames) and of the document layer (background
// images, purging), so pages show their pictures. Call it once at start-up,
// after the view's and the document's own hooks are installed.
#pragma once
#include <cstdint>

struct View;
struct InlineObject;
struct ImageEntry;

void ImagesInstallHooks();

// Drops the pictures that no open page shows and whose age and size make
// them worth freeing; true when any went. Run when a page lets its layout
// go (a window closed, a page left).
bool ImagePurgeStep();
// Marks (in use) the pictures a shown view draws; the page windows' own
// marking calls it for the views they show (a page in the history behind
// the shown one keeps none). Until it is installed, every view counts.
void ImagesMarkViewInUse(View* view);
// A view shown again asks once more for the pictures the purge took.
void ImagesViewReloadPurged(View* view);
// The memory budget of decoded pictures, in bytes (a setting): a picture
// that would not fit shows the broken-picture placeholder.
int64_t ImagesMemoryLimit();
void ImagesSetMemoryLimit(int64_t bytes);

// Tells the views of every open page that an entry's picture arrived or
// changed: a view showing it with a new size is laid out again and redrawn;
// otherwise only the picture's rectangles are drawn again. Returns how many
// views it touched. Fit to be the image cache's arrival hook.
int ImagesViewsImageArrived(ImageEntry* entry, bool changed);
// The same for one view: 0 it does not show the entry, 1 the picture's
// rectangles were drawn again, 2 the view was laid out again.
int ViewImageArrived(View* view, ImageEntry* entry, bool changed);
void ImagesInstallArrivalHook();

// One animation tick of a view (every 50 ms from the page windows' idle
// work): marquees and animated images step.
void ViewAnimationTick(View* view);
void ViewAnimateImageStep(View* view, InlineObject* obj);
