// The graph layout: level assignment, chains and columns, Tree and Web
// placement, side lists, labels and extent, the list modes and the
// incremental placement of single parts.
#include "miniweb/graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/mem.h"

namespace {

constexpr int kMaxLevel = 4000;  // deeper structures share the deepest level
// Icons are 32 by 32 (see GraphSetIconPos), so these steps leave 20 units below an icon, where its
// label goes, and 32 beside it.
constexpr int kRowStep = 52;
constexpr int kColStep = 64;

// Level -1 stands for "no level"; the upper bound also keeps the value within the int16_t it is
// stored in.
int clamp_level(int v) { return std::min(std::max(v, -1), kMaxLevel); }

bool placed(const DocPart* p) { return p->flags & kPartPlaced; }
bool hidden(const DocPart* p) { return p->flags & kPartHidden; }
bool chained(const DocPart* p) { return p->flags & kPartChained; }
// Tells whether a part may still be given a level. Hidden parts fail the test, so assign_children
// does not go down into them.
bool free_for(const DocPart* p) { return !placed(p) && !hidden(p); }

// The working state of one full layout.
struct Layout {
  MiniWebWindow* w = nullptr;
  MiniWebDoc* mw = nullptr;
  bool web = false;
  int deepest = 0;
  std::vector<DocPart*> parts;                 // MiniWeb order
  std::unordered_map<const DocPart*, int> ord;  // MiniWeb index

  // Set only during the Tree pass of assign_levels, so that mark also files each newly placed part
  // into the buckets that pass is walking.
  std::vector<std::vector<DocPart*>>* track = nullptr;  // parts placed, by level

  void mark(DocPart* p, int level) {
    p->level = static_cast<int16_t>(clamp_level(level));
    p->flags |= kPartPlaced;
    deepest = std::max<int>(deepest, p->level);
    if (track && p->level >= 0) {
      if (track->size() <= static_cast<size_t>(p->level)) track->resize(static_cast<size_t>(p->level) + 1);
      (*track)[p->level].push_back(p);
    }
  }

  // Children assignment from p, depth first in children order.
  void assign_children(DocPart* from) {
    // An explicit stack replaces recursion, so a long chain of children uses heap memory and not
    // the call stack.
    struct Frame {
      DocPart* p;
      PartLink* next;
    };
    std::vector<Frame> stack{{from, from->children}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      PartLink* l = f.next;
      if (!l) {
        stack.pop_back();
        continue;
      }
      // The frame is advanced before the push below, because push_back may move the frames and
      // leave f dangling.
      f.next = l->next;
      DocPart* c = l->part;
      if (!free_for(c)) continue;
      // In Web mode the root's children share its level 0 and the grandchildren get 1; in Tree
      // mode they get 1 and 2.
      int level = (web && f.p == mw->firstPart) ? mw->firstPart->level : f.p->level + 1;
      mark(c, level);
      stack.push_back({c, c->children});
    }
  }
};

bool link_plain(const PartLink* l) { return !(l->flags & (kLinkEmbedded | kLinkForm)); }

// Hands out levels in rounds, strongest relation first: children, then embedded and form targets
// and style parts, then (Tree only) in-list links. A round that placed something pulls in missing
// parents and starts again; only a round without progress falls back to the level of a linking
// part. The first level given stands until the ring steps at the end, so changing the order of the
// rules changes the drawing.
void assign_levels(Layout& L) {
  MiniWebDoc* mw = L.mw;
  DocPart* root = mw->firstPart;
  for (DocPart* p : L.parts) {
    // Externals count as placed from the start, so the rules below, which take only free parts,
    // pass them by.
    if (p->flags & kPartExternal)
      p->flags |= kPartPlaced;
    else
      p->flags &= ~kPartPlaced;
  }
  if (!root) return;
  L.deepest = 0;
  L.mark(root, 0);
  L.assign_children(root);
  if (L.web) {
    for (PartLink* l = root->outLinks; l; l = l->next) {
      DocPart* t = l->part;
      // A part whose parent is some other part is not pulled onto the root's ring; it waits to be
      // reached through that parent.
      if (!free_for(t) || !link_plain(l) || (t->up && t->up != root)) continue;
      L.mark(t, 0);
      L.assign_children(t);
    }
    if (root->stylePart && free_for(root->stylePart)) {
      L.mark(root->stylePart, 1);
      L.assign_children(root->stylePart);
    }
  }
  for (;;) {
    bool progress = false;
    int top = L.deepest;
    // A snapshot of the round's start: parts placed by the loop below are not in it, and progress
    // makes another round look at their links.
    std::vector<std::vector<DocPart*>> byLevel(top + 1);
    for (DocPart* p : L.parts)
      if (placed(p) && p->level >= 0 && p->level <= top) byLevel[p->level].push_back(p);
    for (int i = top; i >= 0; --i) {
      for (DocPart* p : byLevel[i]) {
        for (PartLink* l = p->outLinks; l; l = l->next)
          if ((l->flags & (kLinkEmbedded | kLinkForm)) && free_for(l->part)) {
            L.mark(l->part, i + 1);
            progress = true;
          }
        if (p->stylePart && free_for(p->stylePart)) {
          L.mark(p->stylePart, i + 1);
          progress = true;
        }
      }
    }
    if (!L.web) {
      // Parts by level, kept up as the pass places more (always deeper than
      // the level being walked); each level is put in MiniWeb order when reached.
      std::vector<std::vector<DocPart*>> levels(L.deepest + 1);
      for (DocPart* p : L.parts)
        if (placed(p) && p->level >= 0 && p->level <= L.deepest) levels[p->level].push_back(p);
      L.track = &levels;
      // L.deepest may grow while this loop runs, so levels opened by the pass itself are walked as
      // well.
      for (int i = 0; i <= L.deepest && i <= kMaxLevel; ++i) {
        if (static_cast<size_t>(i) >= levels.size()) break;
        // A copy is needed because mark may resize levels or append to a bucket during the walk.
        // Sorting restores MiniWeb order, as tracked parts are appended in the order they were
        // found.
        std::vector<DocPart*> here = levels[i];
        std::sort(here.begin(), here.end(), [&L](const DocPart* x, const DocPart* y) { return L.ord[x] < L.ord[y]; });
        for (DocPart* p : here) {
          for (PartLink* l = p->outLinks; l; l = l->next) {
            if (!(l->flags & kLinkInList) || !free_for(l->part)) continue;
            L.mark(l->part, i + 1);
            L.assign_children(l->part);
            progress = true;
          }
        }
      }
      L.track = nullptr;
    }
    if (progress) {
      int minLevel = L.web ? 0 : 1;
      for (DocPart* p : L.parts) {
        if (!p->up || !free_for(p->up)) continue;
        // The parent goes one level above its child, but in Tree mode not into the root's column:
        // a child at level 1 gives max(0, 1) = 1.
        L.mark(p->up, std::max(p->level - 1, minLevel));
        L.assign_children(p->up);
      }
      // Starting over gives the stronger rules the first chance at whatever the new parts link to,
      // before the fallback below is tried.
      continue;
    }
    bool any = false;
    for (DocPart* p : L.parts) {
      if (placed(p) || !p->inLinks || hidden(p)) continue;
      PartLink* from = nullptr;
      for (PartLink* l = p->inLinks; l && !from; l = l->next)
        if (placed(l->part) && link_plain(l)) from = l;
      // An embedded or form link is accepted as the source only while this pass has placed nothing
      // yet; after that only plain links count.
      if (!from && !any)
        for (PartLink* l = p->inLinks; l && !from; l = l->next)
          if (placed(l->part)) from = l;
      if (!from) continue;
      // The part takes the same level as the one linking to it, not one deeper.
      L.mark(p, from->part->level);
      L.assign_children(p);
      any = true;
    }
    if (!any) break;
  }
  if (L.web) {
    // Ring splitting, from the deepest ring outward.
    std::vector<int> count(L.deepest + 1, 0);
    for (DocPart* p : L.parts)
      if (placed(p) && !(p->flags & kPartExternal) && p->level >= 0) ++count[p->level];
    long prev = 0;
    // Level 0 is the outermost ring in place_web, so this walks from the centre out. Only deeper
    // levels are renumbered by a split, which keeps the counts of the levels still to come valid.
    for (int lv = L.deepest; lv >= 0; --lv) {
      long c = lv < static_cast<int>(count.size()) ? count[lv] : 0;
      int grow = 0;
      long m2 = 0, m1 = 0;
      // With prev = 0 and c = 60 the ring splits in three: m2 = 60 * 9 / 54 = 10 parts move two
      // levels deeper, m1 = 60 * 18 / 54 = 20 move one, and 30 stay. prev becomes max(30, 27) =
      // 30, the size the next ring out is compared with.
      if (c > prev * 5 / 2 + 40) {
        grow = 2;
        m2 = c * (prev + 9) / (3 * prev + 54);
        m1 = c * (prev + 18) / (3 * prev + 54);
        prev = std::max(c - m2 - m1, prev + 27);
      } else if (c > prev * 3 / 2 + 18) {
        grow = 1;
        m2 = c * (prev + 9) / (2 * prev + 27);
        prev = std::max(c - m2, prev + 18);
      } else {
        prev = c;
        continue;
      }
      L.deepest = std::min(L.deepest + grow, kMaxLevel);
      for (DocPart* p : L.parts) {
        if (!placed(p) || (p->flags & kPartExternal)) continue;
        // Rings already handled move inward by the same amount, which empties the levels that the
        // split parts go to.
        if (p->level > lv) {
          p->level = static_cast<int16_t>(clamp_level(p->level + grow));
        } else if (p->level == lv && p != L.mw->firstPart) {
          if (m2 > 0) {
            p->level = static_cast<int16_t>(clamp_level(p->level + grow));
            --m2;
          } else if (m1 > 0) {
            p->level = static_cast<int16_t>(clamp_level(p->level + 1));
            --m1;
          }
        }
      }
    }
    // Inner-ring merging of a small ring of images.
    int D = L.deepest;
    // With D above 1 the target is level 1 or deeper, so nothing is merged into ring 0. One part
    // without a type, or of a type not starting with "image", stops the merge.
    if (D > 1) {
      int atD = 0, atD1 = 0;
      bool images = true;
      for (DocPart* p : L.parts) {
        if (!placed(p) || (p->flags & kPartExternal)) continue;
        if (p->level == D) {
          ++atD;
          if (!p->mimeType || std::strncmp(p->mimeType, "image", 5) != 0) images = false;
        } else if (p->level == D - 1) {
          ++atD1;
        }
      }
      if (images && atD < 8 && atD1 < 17) {
        for (DocPart* p : L.parts)
          if (placed(p) && !(p->flags & kPartExternal) && p->level == D) p->level = static_cast<int16_t>(D - 1);
        L.deepest = D - 1;
      }
    }
  }
  // Level -1 is what Lists::build collects into the orphans list, and hidden parts that got no
  // level end up there too.
  for (DocPart* p : L.parts)
    if (!placed(p)) p->level = -1;
}

void grow_arrays(MiniWebWindow* w, int last) {
  // capacity holds the highest usable index, not the number of entries: last = 5 makes six entries
  // and sets it to 5. The arrays are not shrunk for a shallower layout, so readers must stop at
  // lastLevel.
  if (last >= w->capacity) {
    size_t n = static_cast<size_t>(last) + 1;
    w->columnHeads.resize(n, nullptr);
    w->columnCursors.resize(n, nullptr);
    w->columnCounts.resize(n, 0);
    w->ringRadii.resize(n, 0);
    w->capacity = static_cast<int16_t>(last);
  }
}

// ---- Lists ----

struct Lists {
  // Threads the parts into one list per level plus the externals and the orphans. All these lists
  // run through the same layoutLink field, so a part can be in one of them only; kPartChained
  // marks those already taken.
  Layout& L;
  MiniWebWindow* w;
  std::vector<std::vector<DocPart*>> byLevel;  // MiniWeb order
  std::vector<size_t> firstFree;               // scan cursor into byLevel

  void append(DocPart** head, DocPart** tail, DocPart* p) {
    p->flags |= kPartChained;
    p->layoutLink = nullptr;
    if (*tail)
      (*tail)->layoutLink = p;
    else
      *head = p;
    *tail = p;
  }

  // Puts related parts next to each other. From each unused part it follows nextPage, else the
  // first mutual out-link, else the last other usable out-link, until it finds no successor; then
  // the next unused part in MiniWeb order continues the same list.
  template <class Q>
  DocPart* chain(Q q) {
    DocPart *head = nullptr, *tail = nullptr;
    for (DocPart* start : L.parts) {
      if (!q(start) || chained(start)) continue;
      append(&head, &tail, start);
      for (DocPart* p = start;;) {
        DocPart* s = nullptr;
        if (p->nextPage && q(p->nextPage) && !chained(p->nextPage)) {
          s = p->nextPage;
        } else {
          DocPart* last = nullptr;
          for (PartLink* l = p->outLinks; l; l = l->next) {
            if (!q(l->part) || chained(l->part)) continue;
            if (l->flags & kLinkMutual) {
              s = l->part;
              break;
            }
            last = l->part;
          }
          if (!s) s = last;
        }
        if (!s) break;
        append(&head, &tail, s);
        p = s;
      }
    }
    return head;
  }

  DocPart* first_free_at(int i) {
    // The cursor moves only forward, which works because a part once chained stays chained for the
    // rest of the build; a level is thus scanned once in total.
    auto& v = byLevel[i];
    size_t& k = firstFree[i];
    while (k < v.size() && (chained(v[k]) || v[k]->level != i)) ++k;
    return k < v.size() ? v[k] : nullptr;
  }

  // The first part (MiniWeb order) that is free at level i and that h links to.
  DocPart* first_linked_from(DocPart* h, int i) {
    DocPart* best = nullptr;
    for (PartLink* l = h->outLinks; l; l = l->next) {
      DocPart* t = l->part;
      if (chained(t) || t->level != i) continue;
      if (!best || L.ord[t] < L.ord[best]) best = t;
    }
    return best;
  }

  bool ok_at(DocPart* p, int level) { return p && !chained(p) && p->level == level; }

  // Chooses what to push into the next column after p. That column's head is the part pushed there
  // last, so its next page, or a part that both p and the head lead to, is preferred and related
  // parts become neighbours. Failing that, a child of p is taken, then a linked part. Linked parts
  // that have a parent are skipped.
  DocPart* successor(DocPart* p) {
    int lv = p->level + 1;
    DocPart* h = w->columnHeads[lv];
    if (h) {
      if (ok_at(h->nextPage, lv)) return h->nextPage;
      for (PartLink* c = p->children; c; c = c->next)
        if (ok_at(c->part, lv) && PartLinkFind(h->outLinks, c->part)) return c->part;
      for (PartLink* l = p->outLinks; l; l = l->next)
        if (!l->part->up && ok_at(l->part, lv) && PartLinkFind(h->outLinks, l->part)) return l->part;
    }
    for (PartLink* c = p->children; c; c = c->next)
      if (ok_at(c->part, lv)) return c->part;
    for (PartLink* l = p->outLinks; l; l = l->next)
      if (!l->part->up && ok_at(l->part, lv)) return l->part;
    return nullptr;
  }

  // Prepending keeps the newest part at the head, where successor and start_part look for it. The
  // column is therefore backwards until GraphLayout reverses it.
  void push(DocPart* p) {
    p->flags |= kPartChained;
    p->layoutLink = w->columnHeads[p->level];
    w->columnHeads[p->level] = p;
  }

  // Pushes start and then, depth first, successors one level deeper each time. A part stays on the
  // stack until it has no successor left, so its children follow one another in their column,
  // which span_of relies on.
  void add(DocPart* start) {
    push(start);
    std::vector<DocPart*> stack{start};
    while (!stack.empty()) {
      DocPart* p = stack.back();
      // The level test keeps successor from reading a column head beyond lastLevel.
      DocPart* s = p->level < w->lastLevel ? successor(p) : nullptr;
      if (!s) {
        stack.pop_back();
        continue;
      }
      push(s);
      stack.push_back(s);
    }
  }

  DocPart* start_part(int i) {
    DocPart* h = w->columnHeads[i];
    if (h) {
      if (ok_at(h->nextPage, i)) return h->nextPage;
      if (DocPart* t = first_linked_from(h, i)) return t;
    }
    return first_free_at(i);
  }

  void build() {
    int last = w->lastLevel;
    for (int i = 0; i <= last; ++i) w->columnHeads[i] = nullptr;
    w->orphans = nullptr;
    // Marks and links from the previous layout must go first, or the chains below would take those
    // parts as already used.
    for (DocPart* p : L.parts) {
      p->layoutLink = nullptr;
      p->flags &= ~kPartChained;
    }
    // The externals are chained before the orphans, so one of them at level -1 is already taken
    // when the orphans are gathered. Fixed externals are not put in this list.
    w->externals = chain([](DocPart* p) { return (p->flags & kPartExternal) && !(p->flags & kPartFixed); });
    w->orphans = chain([](DocPart* p) { return p->level == -1; });
    byLevel.assign(last + 1, {});
    firstFree.assign(last + 1, 0);
    for (DocPart* p : L.parts)
      if (p->level >= 0 && p->level <= last) byLevel[p->level].push_back(p);
    for (int i = 0; i <= last; ++i)
      while (DocPart* s = start_part(i)) add(s);
    for (int i = 0; i <= last; ++i) {
      int n = 0;
      for (DocPart* p = w->columnHeads[i]; p; p = p->layoutLink) ++n;
      w->columnCounts[i] = n;
    }
    int n = 0;
    for (DocPart* p = w->orphans; p; p = p->layoutLink) ++n;
    w->orphanCount = n;
  }
};

DocPart* reverse(DocPart* head) {
  DocPart* prev = nullptr;
  while (head) {
    DocPart* n = head->layoutLink;
    head->layoutLink = prev;
    prev = head;
    head = n;
  }
  return prev;
}

// A part with a parent belongs to that parent alone; a link counts only for a part that has none.
bool child_of(const DocPart* c, DocPart* p) {
  return c->up == p || (!c->up && PartLinkFind(p->outLinks, c));
}

// Lays out the subtree of p from y downward and returns its height. The column cursors act as
// queues: while the next column's front part belongs to p it is laid out and consumed, so the
// columns must be in the order add pushed them. Three leaf children at y = 0 land at 0, 52 and
// 104; the total is 156 and p goes to (156 - 52) / 2 = 52, level with the middle one.
int span_of(MiniWebWindow* w, DocPart* p, int y) {
  int total = 0;
  if (p->level >= 0 && p->level < w->lastLevel) {
    int next = p->level + 1;
    while (DocPart* c = w->columnCursors[next]) {
      if (!child_of(c, p)) break;
      total += span_of(w, c, y + total);
      // A child that did not advance its column's cursor would be met again.
      if (w->columnCursors[next] == c) w->columnCursors[next] = c->layoutLink;
    }
  }
  int span = std::max(total, kRowStep);
  // Only the stored span is capped to fit int16_t; the full height is returned, so the parent's
  // sum stays right.
  p->span = static_cast<int16_t>(std::min(span, 32735));
  // A fixed part is not moved here, yet its span still counts in the column.
  if (!(p->flags & kPartFixed)) GraphSetIconPos(p, 64 * p->level + 32, y + (span - kRowStep) / 2);
  if (p->level >= 0 && p->level <= w->lastLevel && w->columnCursors[p->level] == p)
    w->columnCursors[p->level] = p->layoutLink;
  return span;
}

void place_tree(MiniWebWindow* w, MiniWebDoc* mw, int* width, int* height) {
  int last = w->lastLevel;
  for (int i = 0; i <= last; ++i) w->columnCursors[i] = w->columnHeads[i];
  int H = mw->firstPart ? span_of(w, mw->firstPart, 0) : 0;
  int maxTop = H;
  // Whatever is left behind a cursor was not reached from the root as a child. It is stacked below
  // the tree: with H = 156, at 156, 208 and so on in its own column.
  for (int i = 0; i <= last; ++i) {
    int top = H;
    for (DocPart* p = w->columnCursors[i]; p; p = p->layoutLink) {
      GraphSetIconPos(p, 64 * i + 32, top);
      maxTop = std::max(maxTop, top);
      top += kRowStep;
    }
  }
  *height = maxTop;
  *width = 64 * (last + 1);
}

DocPart* ring_parent(DocPart* first) {
  if (first->up) return first->up;
  for (PartLink* l = first->inLinks; l; l = l->next)
    if (l->part->level == first->level - 1) return l->part;
  return nullptr;
}

void place_at_angle(DocPart* p, int M, double r, double angle) {
  if (!(p->flags & kPartFixed))
    GraphSetIconPos(p, M + static_cast<int>(r * std::cos(angle)), M + static_cast<int>(r * std::sin(angle)));
  // Stored even for a fixed part, because an inner ring may take its starting angle from this one.
  p->angle = angle;
}

void place_web(MiniWebWindow* w, MiniWebDoc* mw, int* width, int* height) {
  int last = w->lastLevel;
  int nextR = 0;
  // Radii are set from the innermost ring outward, since each ring must clear the one inside it by
  // 107. A ring gets about 62 units of circumference per part: 20 parts give 197 + 2 = 199, and
  // small results are raised to 64.
  for (int lv = last; lv >= 0; --lv) {
    int n = w->columnCounts[lv];
    int r = static_cast<int>(n * 62 / 6.28 + 0.5) + 2;
    if (n == 0 || r < 62) r = 64;
    if (lv < last) r = std::max(r, nextR + 107);
    r = std::min(r, 16000);
    w->ringRadii[lv] = r;
    nextR = r;
  }
  int r0 = last >= 0 ? w->ringRadii[0] : 64;
  // The centre, used for both x and y, far enough from the edges for the outermost ring.
  int M = r0 + 64;
  for (int lv = 0; lv <= last; ++lv) {
    int n = w->columnCounts[lv];
    DocPart* first = w->columnHeads[lv];
    if (!n || !first) continue;
    double r = w->ringRadii[lv];
    double angle = -3.14;
    // Starting at the parent's angle puts the ring's first part near it. Rings are placed from
    // level 0 on, so a parent on a lower level already has its angle from this layout.
    if (lv > 0)
      if (DocPart* parent = ring_parent(first)) angle = parent->angle;
    double step = 6.28 / n;
    double a = n * 72 / 6.28 + 0.5 + 2;
    // A ring wider than its parts need is not filled all round. Ten parts need a radius of about
    // 117 at 72 units each, so on a ring of radius 234 they take up about half the circle.
    if (a < r) step = (a / r) * (6.28 / n);
    for (DocPart* p = first; p; p = p->layoutLink) {
      place_at_angle(p, M, r, angle);
      angle += step;
    }
  }
  int n = 0;
  for (DocPart* p = w->externals; p; p = p->layoutLink)
    if (!(p->flags & (kPartFixed | kPartHidden))) ++n;
  if (n > 0) {
    // The externals share half a circle, hence 3.14 in place of 6.28. The arc starts at the lower
    // left and runs by the bottom and the right towards the upper right, as y grows downward.
    int R = static_cast<int>(n * 62 / 3.14 + 0.5) + 2;
    if (R < 62) R = 64;
    if (last >= 0 && w->columnCounts[0] > 0) R = std::max(R, r0 + 107);
    R = std::min(R, 16000);
    double angle = 2.355;
    for (DocPart* p = w->externals; p; p = p->layoutLink) {
      if (p->flags & (kPartFixed | kPartHidden)) continue;
      place_at_angle(p, M, R, angle);
      angle -= 3.14 / n;
    }
  }
  // Shift the drawing to the top left.
  DocPart* root = mw->firstPart;
  int minTop = root ? root->iconTop : 0, minLeft = root ? root->iconLeft : 0;
  auto each = [&](auto fn) {
    for (int lv = 0; lv <= last; ++lv)
      for (DocPart* p = w->columnHeads[lv]; p; p = p->layoutLink) fn(p);
    for (DocPart* p = w->externals; p; p = p->layoutLink) fn(p);
  };
  each([&](DocPart* p) {
    minTop = std::min<int>(minTop, p->iconTop);
    minLeft = std::min<int>(minLeft, p->iconLeft);
  });
  // Nothing moves while the topmost icon lies between 3 and 52. Otherwise it is brought to 52: a
  // minTop of 80 gives dy = 28 and moves the drawing up, a minTop of 1 gives -51 and moves it
  // down.
  int dy = (minTop > 52 || minTop < 3) ? minTop - 52 : 0;
  int dx = (minLeft > 64 || minLeft < 0) ? minLeft - 64 : 0;
  if (dx || dy)
    each([&](DocPart* p) {
      if (!(p->flags & kPartFixed)) GraphSetIconPos(p, p->iconLeft - dx, p->iconTop - dy);
    });
  int W = 0, H = 0;
  each([&](DocPart* p) {
    W = std::max<int>(W, p->iconRight);
    H = std::max<int>(H, p->iconBottom);
  });
  *width = W;
  *height = H;
}

// A drawing clearly wider than high gets its side lists as rows below, any other gets them as
// columns at the right. In Web mode place_web has already put the externals on their arc, so only
// the orphans are laid here. For a wide tree with H = 300 the externals start at 404 and the
// orphans at 456; without externals the orphans start at 404.
void side_lists(MiniWebWindow* w, bool tree, int W, int H) {
  bool externals = w->externals != nullptr;
  auto lay = [](DocPart* head, int x, int y, int dx, int dy) {
    for (DocPart* p = head; p; p = p->layoutLink) {
      if (p->flags & kPartFixed) continue;
      GraphSetIconPos(p, x, y);
      x += dx;
      y += dy;
    }
  };
  if (W > H + 100) {
    int rowY = H;
    if (tree && externals) {
      rowY = H + 104;
      lay(w->externals, 32, rowY, kColStep, 0);
    }
    int orphanY = rowY + kRowStep + (externals ? 0 : kRowStep);
    lay(w->orphans, 32, orphanY, kColStep, 0);
  } else {
    int colX = W;
    if (tree && externals) {
      colX = W + 128;
      lay(w->externals, colX, 26, 0, kRowStep);
    }
    int orphanX = colX + kColStep + (externals ? 0 : kColStep);
    lay(w->orphans, orphanX, 26, 0, kRowStep);
  }
}

GraphFontMetrics font_metrics(MiniWebWindow* w) {
  if (w->measure.metrics) return w->measure.metrics(w->measure.data);
  return GraphFontMetrics{};
}

int text_width(MiniWebWindow* w, const char* text, int length) {
  // Without a measuring callback each byte counts as 7 units.
  if (w->measure.textWidth) return w->measure.textWidth(w->measure.data, text, length);
  return 7 * length;
}

void labels_and_extent(MiniWebWindow* w, MiniWebDoc* mw) {
  int maxRight = 0, maxBottom = 0;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    // Labels hang from the icons, so they are computed only after the positions are final. Hidden
    // parts get one too but do not stretch the extent.
    GraphPartLabel(w, p);
    if (hidden(p)) continue;
    maxRight = std::max<int>(maxRight, p->labelRight);
    maxBottom = std::max<int>(maxBottom, p->labelBottom);
  }
  w->extentWidth = GraphClamp(std::max(w->clientWidth, maxRight) + 64);
  w->extentHeight = GraphClamp(std::max(w->clientHeight, maxBottom) + 52);
}

// ---- List modes ----

int compare_parts(int mode, const DocPart* a, const DocPart* b) {
  bool ha = hidden(a), hb = hidden(b);
  // Hidden parts sort before visible ones. Two hidden parts, like two untitled ones further down,
  // compare equal, which gives the sort a consistent order and lets a stable sort keep them as
  // they were.
  if (ha || hb) return ha && hb ? 0 : (ha ? -1 : 1);
  const char* x;
  const char* y;
  if (mode == kGraphName) {
    x = a->name;
    y = b->name;
  } else if (mode == kGraphTitle) {
    // Untitled parts go after the titled ones.
    if (!a->title || !b->title) return !a->title && !b->title ? 0 : (a->title ? -1 : 1);
    x = a->title;
    y = b->title;
  } else {
    x = a->mimeType;
    y = b->mimeType;
  }
  return mystricmp(x ? x : "", y ? y : "");
}

void sort_links(int mode, PartLink* list) {
  static std::vector<DocPart*> shared;  // shared by every window, grown in steps of ten
  size_t n = 0;
  for (PartLink* l = list; l; l = l->next) ++n;
  if (n < 2) return;
  if (shared.size() < n) shared.resize(n + 10);
  size_t i = 0;
  for (PartLink* l = list; l; l = l->next) shared[i++] = l->part;
  // Only the first n entries belong to this list; those behind them may be left over from a longer
  // one.
  std::stable_sort(shared.begin(), shared.begin() + static_cast<long>(n),
                   [mode](const DocPart* a, const DocPart* b) { return compare_parts(mode, a, b) < 0; });
  i = 0;
  for (PartLink* l = list; l; l = l->next) l->part = shared[i++];
}

void list_layout(MiniWebWindow* w, MiniWebDoc* mw, int mode) {
  w->sorted.clear();
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    p->flags &= ~kPartNeedsPlace;
    w->sorted.push_back(p);
  }
  std::stable_sort(w->sorted.begin(), w->sorted.end(),
                   [mode](const DocPart* a, const DocPart* b) { return compare_parts(mode, a, b) < 0; });
  // A null ends the array, so its size is one more than the number of parts.
  w->sorted.push_back(nullptr);
  w->rowHeight = 17 * w->listScale;
  int32_t y = 4 * w->listScale;
  for (DocPart* p : w->sorted) {
    if (!p) break;
    if (hidden(p)) {
      // Puts the row just above the top edge, and y does not advance, so a hidden part takes no
      // room.
      p->row = -w->rowHeight;
      continue;
    }
    p->row = y;
    y += w->rowHeight;
    // Each visible relation shown under a part takes a row of its own. At scale 1 a part at y = 4
    // with a parent and two visible out-links fills four rows, so the next part starts at 4 + 4 *
    // 17 = 72.
    if (mw->flags & kMwListLinksFrom) {
      sort_links(mode, p->outLinks);
      for (DocPart* r : {p->up, p->nextPage, p->stylePart})
        if (r && !hidden(r)) y += w->rowHeight;
      for (PartLink* l = p->outLinks; l; l = l->next)
        if (!hidden(l->part)) y += w->rowHeight;
    }
    if (mw->flags & kMwListLinksTo) {
      sort_links(mode, p->children);
      sort_links(mode, p->inLinks);
      for (PartLink* l = p->children; l; l = l->next)
        if (!hidden(l->part)) y += w->rowHeight;
      for (PartLink* l = p->inLinks; l; l = l->next)
        if (!hidden(l->part)) y += w->rowHeight;
    }
  }
  w->extentWidth = GraphClamp(1104 * w->listScale);
  w->extentHeight = GraphClamp(y + 4 * w->listScale);
}

void invalidate(MiniWebWindow* w) {
  if (w->invalidate)
    w->invalidate(w);
  else
    ++w->invalidations;
}

// Appends the part to a side list (the externals or the orphans).
void append_side(MiniWebWindow* w, MiniWebDoc* mw, DocPart** list, DocPart* part) {
  part->layoutLink = nullptr;
  if (*list) {
    DocPart* last = *list;
    while (last->layoutLink) last = last->layoutLink;
    last->layoutLink = part;
    // side_lists starts a column at top 26 and a row at left 32, so a top smaller than the left
    // means a column. The externals' head gives the top for the orphans as well, and without
    // externals the list grows sideways.
    bool vertical = w->externals && w->externals->iconTop < (*list)->iconLeft;
    if (vertical)
      GraphSetIconPos(part, last->iconLeft, last->iconTop + kRowStep);
    else
      GraphSetIconPos(part, last->iconLeft + kColStep, last->iconTop);
    return;
  }
  *list = part;
  // The new part may be among those scanned below, and an old label of its own must not push it
  // outward.
  part->labelBottom = part->labelRight = 0;
  int L = 0, B = 0;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (hidden(p)) continue;
    L = std::max<int>(L, p->labelRight);
    B = std::max<int>(B, p->labelBottom);
  }
  // A drawing higher than wide gets the new list at its right, otherwise below it.
  if (L < B)
    GraphSetIconPos(part, L + 96, 26);
  else
    GraphSetIconPos(part, 32, B + 78);
}

}  // namespace

// Limits only the upper end; negative values pass through unchanged.
int32_t GraphClamp(int32_t v) { return v > 32734 ? 32735 : v; }

void GraphSetIconPos(DocPart* part, int32_t left, int32_t top) {
  // 32735 + 32 is 32767, the largest int16_t, so the right and bottom edges cannot overflow.
  left = std::min(std::max(left, 0), 32735);
  top = std::min(std::max(top, 0), 32735);
  part->iconLeft = static_cast<int16_t>(left);
  part->iconTop = static_cast<int16_t>(top);
  part->iconRight = static_cast<int16_t>(left + 32);
  part->iconBottom = static_cast<int16_t>(top + 32);
}

void GraphAttachWindow(MiniWebDoc* mw, MiniWebWindow* w) {
  // The window shown before loses its MiniWeb, and GraphLayout on it then returns at once.
  if (mw->window && mw->window != w) mw->window->mw = nullptr;
  mw->window = w;
  if (w) w->mw = mw;
}

void GraphDetachWindow(MiniWebDoc* mw) {
  if (mw->window) mw->window->mw = nullptr;
  mw->window = nullptr;
}

// The window's lists hold plain pointers to parts, so they must be dropped before the parts are
// freed. lastLevel stays as it was, which is why GraphPlacePart has to cope with an empty column
// head.
void GraphForgetParts(MiniWebDoc* mw) {
  MiniWebWindow* w = mw->window;
  if (!w) return;
  std::fill(w->columnHeads.begin(), w->columnHeads.end(), nullptr);
  std::fill(w->columnCursors.begin(), w->columnCursors.end(), nullptr);
  w->externals = w->orphans = nullptr;
  w->orphanCount = 0;
  w->sorted.clear();
}

void GraphPartLabel(MiniWebWindow* w, DocPart* p) {
  GraphFontMetrics m = font_metrics(w);
  const char* text = p->name ? p->name : "";
  int len = static_cast<int>(std::strlen(text));
  if (!(p->flags & kPartWholeName)) {
    // The last non-empty component.
    int end = len;
    while (end > 0 && text[end - 1] == '/') --end;
    int start = end;
    while (start > 0 && text[start - 1] != '/') --start;
    // For "docs/pics/" the trailing slash is skipped and "pics" remains. A name made only of
    // slashes has no such component and is shown whole.
    if (end > start) {
      text += start;
      len = end - start;
    }
  }
  int width = text_width(w, text, len);
  int left = (p->iconLeft + p->iconRight - width) / 2;
  int right = left + width;
  // A label wider than its icon allows at the left edge is shifted, not cut: 100 units centred on
  // an icon at 0 would start at -34, so it runs from 0 to 100.
  if (left < 0) {
    left = 0;
    right = width;
  }
  p->labelLeft = static_cast<int16_t>(GraphClamp(left));
  p->labelRight = static_cast<int16_t>(GraphClamp(right));
  p->labelTop = static_cast<int16_t>(GraphClamp(p->iconBottom + m.leading));
  p->labelBottom = static_cast<int16_t>(GraphClamp(p->iconBottom + m.leading + m.ascent + m.descent));
  // Getting a label counts as being placed, so GraphPlaceNewParts will not take this part up
  // again.
  p->flags &= ~kPartNeedsPlace;
}

void GraphLayout(MiniWebWindow* w, int mode) {
  MiniWebDoc* mw = w->mw;
  if (!mw) return;
  mw->graphMode = mode;
  GraphFontMetrics m = font_metrics(w);
  w->fontAscent = static_cast<int16_t>(m.ascent);
  if (mode != kGraphTree && mode != kGraphWeb) {
    list_layout(w, mw, mode);
  } else {
    Layout L;
    L.w = w;
    L.mw = mw;
    L.web = mode == kGraphWeb;
    for (DocPart* p = mw->firstPart; p; p = p->next) {
      L.ord[p] = static_cast<int>(L.parts.size());
      L.parts.push_back(p);
    }
    w->externals = w->orphans = nullptr;
    assign_levels(L);
    mw->lastLayoutMode = mode;
    // An empty MiniWeb gives -1, which skips the lists and the placement and leaves only the
    // extent to compute.
    int last = mw->firstPart ? L.deepest : -1;
    if (last >= 0) grow_arrays(w, last);
    w->lastLevel = static_cast<int16_t>(last);
    int W = 0, H = 0;
    if (last >= 0) {
      Lists lists{L, w, {}, {}};
      lists.build();
      // The columns were built by prepending; reversing them puts the first part pushed at the
      // head, the order in which span_of consumes them.
      for (int i = 0; i <= last; ++i) w->columnHeads[i] = reverse(w->columnHeads[i]);
      w->externals = reverse(w->externals);
      w->orphans = reverse(w->orphans);
      if (mode == kGraphTree)
        place_tree(w, mw, &W, &H);
      else
        place_web(w, mw, &W, &H);
      side_lists(w, mode == kGraphTree, W, H);
    }
    labels_and_extent(w, mw);
  }
  if (w->afterLayout) w->afterLayout(w);
}

void GraphRelayout(MiniWebDoc* mw) {
  if (!mw || !mw->window) return;
  GraphLayout(mw->window, mw->graphMode);
  invalidate(mw->window);
}

void GraphInvalidate(MiniWebDoc* mw) {
  if (mw && mw->window) invalidate(mw->window);
}

void GraphPlaceFixedParts(MiniWebDoc* mw) {
  if (!mw) return;
  for (DocPart* p = mw->firstPart; p; p = p->next) {
    if (!(p->flags & kPartFixed)) continue;
    // Passing the part's own left and top back in clamps them and derives the right and bottom
    // edges again.
    GraphSetIconPos(p, p->iconLeft, p->iconTop);
    if (mw->window) GraphPartLabel(mw->window, p);
  }
  GraphRelayout(mw);
}

void GraphCleanUp(MiniWebDoc* mw) {
  if (!mw) return;
  for (DocPart* p = mw->firstPart; p; p = p->next) p->flags &= ~kPartFixed;
  GraphRelayout(mw);
}

// Tries to fit one part into the existing drawing without moving the others. List modes, the root
// and a window without levels need a full layout, and so does a linked part in Web mode, where one
// more part can change the radii and angles of whole rings.
void GraphPlacePart(MiniWebDoc* mw, DocPart* part) {
  MiniWebWindow* w = mw ? mw->window : nullptr;
  if (!w) return;
  int mode = mw->graphMode;
  mw->lastLayoutMode = mode;
  if ((mode != kGraphTree && mode != kGraphWeb) || part == mw->firstPart || w->lastLevel < 0) {
    GraphLayout(w, mode);
    GraphRelayout(mw);
    return;
  }
  part->level = -1;
  if (part->flags & kPartExternal) {
    append_side(w, mw, &w->externals, part);
  } else if (!part->inLinks && !part->children) {
    append_side(w, mw, &w->orphans, part);
  } else if (mode == kGraphWeb) {
    GraphRelayout(mw);
    return;
  } else if (part->up && placed(part->up)) {
    part->level = static_cast<int16_t>(clamp_level(part->up->level + 1));
  } else {
    int level = -1;
    for (PartLink* l = part->inLinks; l; l = l->next)
      if (l->flags & kLinkInList) {
        // An in-list link puts the part one level deeper than its source. Failing that, the loop
        // below gives it the same level as a placed part linking to it, the last such link
        // winning.
        level = l->part->level + 1;
        break;
      }
    if (level < 0)
      for (PartLink* l = part->inLinks; l; l = l->next)
        if (placed(l->part)) level = l->part->level;
    if (level < 0) {
      append_side(w, mw, &w->orphans, part);
    } else {
      // Column 0 is the root's, so the part moves to 1, and a level past the last column is pulled
      // back because this layout filled no column heads beyond lastLevel.
      if (level == 0) level = 1;
      if (level > w->lastLevel) level = w->lastLevel;
      DocPart* last = w->columnHeads[level];
      if (!last) {
        // A column without parts: a full layout places the part.
        GraphRelayout(mw);
        return;
      }
      while (last->layoutLink) last = last->layoutLink;
      part->level = static_cast<int16_t>(level);
      part->flags |= kPartPlaced;
      part->layoutLink = nullptr;
      last->layoutLink = part;
      // Appended below the column's last part, so no other part has to move.
      GraphSetIconPos(part, last->iconLeft, last->iconTop + kRowStep);
    }
  }
  bool grew = false;
  // The extent grows only when the icon starts outside it, and afterLayout is called only in that
  // case.
  if (part->iconTop >= w->extentHeight) {
    w->extentHeight = GraphClamp(part->iconTop + 52);
    grew = true;
  }
  if (part->iconLeft >= w->extentWidth) {
    w->extentWidth = GraphClamp(part->iconLeft + 64);
    grew = true;
  }
  if (grew && w->afterLayout) w->afterLayout(w);
  GraphPartLabel(w, part);
}

void GraphPlaceNewParts(MiniWebDoc* mw) {
  if (!mw || !mw->window) return;
  // If one part causes a full layout, that layout clears kPartNeedsPlace on the remaining parts
  // too, and the loop then passes over them.
  for (DocPart* p = mw->firstPart; p; p = p->next)
    if (p->flags & kPartNeedsPlace) GraphPlacePart(mw, p);
}
