// Applying the image renames a Save As left on a page.
#pragma once

struct DocInfo;

// Moves each image of the page's rename list (old URL -> new URL) to its
// new name in the image cache and in every view, clears the pending mark,
// frees the list and marks the views for a new layout (which redraws the
// views whose updates were held back).
void DocApplyImageRenames(DocInfo* doc);
