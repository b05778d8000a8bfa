// The page windows' side of style sheets: views laid out again when their
// sheet changes or arrives, and re-pointed before a sheet goes.
#pragma once

struct StyleSheet;

// Installs the style layer's hooks: the fetcher of sheets named by network
// URLs, the re-pointing of views before a sheet goes, and the re-layout of
// views on a refresh or an apply.
void StyleViewsInstall();

// Every view (shown or in a window's history) that displays with `sheet`
// is laid out again; a shown one is redrawn.
void StyleViewsRefresh(StyleSheet* sheet);
// Every view whose sheet is flagged for re-layout is laid out again.
void StyleViewsApply(StyleSheet* current);
// Views of `going` display with `replacement` from now on.
void StyleViewsSwitch(StyleSheet* going, StyleSheet* replacement);
