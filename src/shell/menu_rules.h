// Which paragraph, table and element items of the page window apply to the
// selection: what may be inserted or formatted where the selection stands
// (nothing block-like inside a term, a PRE or an ADDRESS; no new blocks in
// a heading), what the table around it allows, and which element items
// (Image Map, Get Attribute, Copy URL's title) fit what is selected.
#pragma once

struct PageWindow;
struct View;

struct ParaMenuRules {
  bool paraItems = false;    // paragraph items at all
  bool blockInsert = false;  // Create Table, New paragraph, Form, (conform) Horizontal Rule
  bool wholeBlock = false;   // the selection is the whole PRE or ADDRESS
  bool formatItems = false;
  bool lists = false;        // the three list items
  bool blocks = false;       // BlockQuote, Preformatted, Address
  bool headings = false;
  bool alignment = false;    // the four alignments and Align Default
  int cell = 0;              // TAG_TD or TAG_TH around the selection, else 0
  bool spanned = false;      // that cell has ROWSPAN or COLSPAN
  int cellVAlign = -1;       // 0 top, 1 middle, 2 bottom; -1 no cell
  int rowVAlign = -1;        // 0 top, 1 middle, 2 bottom, 3 baseline; -1 no row
  bool inTable = false;
  int centerKind = 0;        // 0 no table, 1 one that can be centred, 2 a centred one
};

// The rules for the view's selection (the caret's paragraph, or the
// range's start); `conform` is the strict HTML setting in effect.
ParaMenuRules ParaMenuRulesOf(View* view, bool conform);

// Puts the rules and the element items on the window's menu (the tool
// bar follows its items). Only for a page that may be edited.
void PageWinApplyMenuRules(PageWindow* pw);
