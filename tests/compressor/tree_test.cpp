// The document tree container: linking, walks, removals, and depth without recursion.
#include "tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A payload that counts its live copies, so that tests see every construction and
// destruction the container makes.
struct Counted {
  // One count for the whole process, shared by payloads in nodes and temporaries in the tests. An
  // exact figure is right only when no temporary is alive at the check.
  static int live;
  std::string name;
  explicit Counted(std::string n) : name(std::move(n)) { ++live; }
  Counted(const Counted& other) : name(other.name) { ++live; }
  // A moved-from payload counts until its own destructor runs. Passing Counted("a") to an
  // insertion therefore raises the count for each object made and lowers it as the temporaries go,
  // which leaves one per node.
  Counted(Counted&& other) noexcept : name(std::move(other.name)) { ++live; }
  ~Counted() { --live; }
};
int Counted::live = 0;

using Tree = tree<Counted>;
using Pos = Tree::position;

class TreeTest : public ::testing::Test {
 protected:
  // The counter is static and outlives each test, so it starts again from zero here; a count left
  // by one test would otherwise spoil the exact figures of the next.
  void SetUp() override { Counted::live = 0; }

  // The root alone, inserted as the driver does: before the node after head.
  Pos make_root(Tree& t) {
    // In an empty tree the node after head is tail, so inserting before it puts the root between
    // the two sentinels.
    Pos after_head = t.head_position();
    t.sibling_after(after_head);
    return t.insert_before(after_head, Counted("root"));
  }

  // The names met in pre-order from p up to, not including, tail.
  std::vector<std::string> pre_order(const Tree& t, Pos p) {
    // p is a copy, so the caller's position does not move. Tail must lie ahead of p in the walk,
    // since reaching it is what ends the loop.
    std::vector<std::string> names;
    while (p != t.tail_position()) {
      names.push_back(p->name);
      t.next_pre_order(p);
    }
    return names;
  }
};

TEST_F(TreeTest, NewTreeLinksTheSentinelsToEachOther) {
  Tree t;
  Pos head = t.head_position();
  t.sibling_after(head);
  EXPECT_EQ(head, t.tail_position());
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(TreeTest, RootAloneStepsToTailAndItsRemovalRestoresTheEmptyTree) {
  Tree t;
  Pos root = make_root(t);
  // The root has siblings in the sentinels but no parent: its parent position holds a null node,
  // and depth counts from 0 here.
  EXPECT_EQ(t.parent_of(root).node, nullptr);
  EXPECT_EQ(t.depth_of(root), 0);
  Pos step = root;
  t.next_pre_order(step);
  EXPECT_EQ(step, t.tail_position());

  EXPECT_EQ(t.remove_subtree(root), t.tail_position());
  Pos head = t.head_position();
  t.sibling_after(head);
  EXPECT_EQ(head, t.tail_position());
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(TreeTest, AddLastChildLinksBothWaysAfterTheOldLastChild) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  EXPECT_EQ(root.node->child_first, a.node);
  EXPECT_EQ(root.node->child_last, a.node);
  EXPECT_FALSE(a.skip_descendants);
  Pos b = t.add_last_child(root, Counted("b"));
  EXPECT_EQ(root.node->child_first, a.node);
  EXPECT_EQ(root.node->child_last, b.node);
  EXPECT_EQ(a.node->sibling_next, b.node);
  EXPECT_EQ(b.node->sibling_prev, a.node);
  EXPECT_EQ(b.node->up, root.node);
  EXPECT_EQ(t.depth_of(b), 1);
  EXPECT_EQ(t.depth_of(t.add_last_child(b, Counted("c"))), 2);
  EXPECT_EQ(t.parent_of(b), root);
}

TEST_F(TreeTest, CopyingInsertLeavesTheCallersValue) {
  Tree t;
  // A const value cannot bind to an rvalue parameter, so this call has to copy, unlike the
  // insertions of temporaries elsewhere in these tests.
  Pos root = make_root(t);
  const Counted mine("mine");
  t.add_last_child(root, mine);
  EXPECT_EQ(mine.name, "mine");
  EXPECT_EQ(root.node->child_first->payload.name, "mine");
}

TEST_F(TreeTest, PreOrderDescendsStepsAlongAndClimbs) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  t.add_last_child(a, Counted("a1"));
  Pos a2 = t.add_last_child(a, Counted("a2"));
  t.add_last_child(a2, Counted("a2x"));
  t.add_last_child(root, Counted("b"));
  // The step from "a2x" to "b" is the long one: neither "a2x" nor "a2" has a next sibling, so the
  // walk climbs two levels to "a" and takes its sibling.
  EXPECT_EQ(pre_order(t, root), (std::vector<std::string>{"root", "a", "a1", "a2", "a2x", "b"}));
}

TEST_F(TreeTest, SkipDescendantsPassesOverChildrenAndIsClearedByTheStep) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  t.add_last_child(a, Counted("a1"));
  Pos b = t.add_last_child(root, Counted("b"));
  Pos p = a;
  // The flag belongs to the position, not to the node, so setting it on the copy p leaves a as it
  // was. Without it the next step would be "a1".
  p.skip_descendants = true;
  t.next_pre_order(p);
  EXPECT_EQ(p, b);
  EXPECT_FALSE(p.skip_descendants);
  // With no next sibling it climbs: from the last child to tail.
  p = b;
  p.skip_descendants = true;
  t.next_pre_order(p);
  EXPECT_EQ(p, t.tail_position());
}

TEST_F(TreeTest, SiblingWalkAndFirstChild) {
  Tree t;
  Pos root = make_root(t);
  EXPECT_EQ(t.first_child_position(root).node, nullptr);
  Pos a = t.add_last_child(root, Counted("a"));
  Pos b = t.add_last_child(root, Counted("b"));
  Pos p = t.first_child_position(root);
  EXPECT_EQ(p, a);
  t.sibling_after(p);
  EXPECT_EQ(p, b);
  t.sibling_after(p);
  EXPECT_EQ(p.node, nullptr);
  t.sibling_after(p);  // the end stays the end
  EXPECT_EQ(p.node, nullptr);
}

// remove_subtree on each place among three siblings; the rest stays linked both ways.
TEST_F(TreeTest, RemoveSubtreeRelinksNeighboursAndParent) {
  struct Case {
    const char* name;
    int removed;  // 0, 1 or 2 of the children a, b, c
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"first", 0, {"b", "c"}},
      {"middle", 1, {"a", "c"}},
      {"last", 2, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset comes before the tree of this round is built; resetting while payloads are alive
    // would drive the count below zero when they are destroyed.
    Counted::live = 0;
    Tree t;
    Pos root = make_root(t);
    Pos kids[3] = {t.add_last_child(root, Counted("a")), t.add_last_child(root, Counted("b")),
                   t.add_last_child(root, Counted("c"))};
    // The grandchild makes five payloads in all, so removing its parent must free two to leave
    // three. Freeing the child alone would leave four.
    t.add_last_child(kids[c.removed], Counted("grandchild"));
    Pos next = t.remove_subtree(kids[c.removed]);
    // The result is the next node in pre-order outside the subtree: the next sibling, or tail once
    // the last child is gone. The condition also keeps index 3 of kids from being read.
    EXPECT_EQ(next, c.removed == 2 ? t.tail_position() : kids[c.removed + 1]);
    std::vector<std::string> forward;
    // The list is walked in both directions because a stale sibling_prev or child_last would not
    // show in the forward walk.
    for (auto* n = root.node->child_first; n; n = n->sibling_next) forward.push_back(n->payload.name);
    std::vector<std::string> backward;
    for (auto* n = root.node->child_last; n; n = n->sibling_prev) backward.insert(backward.begin(), n->payload.name);
    EXPECT_EQ(forward, c.left);
    EXPECT_EQ(backward, c.left);
    EXPECT_EQ(Counted::live, 3);  // root and the two children left
  }
}

TEST_F(TreeTest, RemovingAnOnlyChildLeavesTheParentWithoutChildren) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  t.remove_subtree(a);
  EXPECT_EQ(root.node->child_first, nullptr);
  EXPECT_EQ(root.node->child_last, nullptr);
}

TEST_F(TreeTest, RemoveChildrenFreesDescendantsChildrenLastSiblingsInOrder) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  Pos a1 = t.add_last_child(a, Counted("a1"));
  t.add_last_child(a1, Counted("a1x"));
  t.add_last_child(a, Counted("a2"));
  std::vector<std::string> order;
  // The callback gets each payload while it is still alive, so its name can be read. It runs for
  // descendants only: "a" itself is not in the order and stays in the tree.
  t.remove_children(a, [&](Counted& c) { order.push_back(c.name); });
  EXPECT_EQ(order, (std::vector<std::string>{"a1x", "a1", "a2"}));
  EXPECT_EQ(a.node->child_first, nullptr);
  EXPECT_EQ(a.node->child_last, nullptr);
  EXPECT_EQ(Counted::live, 2);
  t.remove_children(a);  // no children: no effect
  EXPECT_EQ(a.node->child_first, nullptr);
}

TEST_F(TreeTest, DestructionFreesEveryPayload) {
  {
    Tree t;
    Pos root = make_root(t);
    Pos a = t.add_last_child(root, Counted("a"));
    t.add_last_child(a, Counted("b"));
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST_F(TreeTest, FreedNodesAreMadeAgain) {
  Tree t;
  Pos root = make_root(t);
  Pos a = t.add_last_child(root, Counted("a"));
  // The address is kept only to be compared; it must not be followed between the removal and the
  // next insertion.
  auto* freed = a.node;
  t.remove_subtree(a);
  Pos b = t.add_last_child(root, Counted("b"));
  EXPECT_EQ(b.node, freed);
  // A reused node has to start with null links and the new payload, or walks would follow the
  // links of its earlier use.
  EXPECT_EQ(b.node->child_first, nullptr);
  EXPECT_EQ(b.node->sibling_next, nullptr);
  EXPECT_EQ(b->name, "b");
}

// A million levels: building, walking, clearing and destroying never recurse.
TEST_F(TreeTest, AMillionLevelsDeepWithoutRecursion) {
  constexpr int DEPTH = 1000000;
  Tree t;
  Pos root = make_root(t);
  Pos p = root;
  for (int i = 0; i < DEPTH; ++i) p = t.add_last_child(p, Counted(""));
  EXPECT_EQ(t.depth_of(p), DEPTH);
  Pos step = p;
  t.next_pre_order(step);  // climbs the whole way to tail
  EXPECT_EQ(step, t.tail_position());
  Pos half = t.first_child_position(root);
  // The walk starts at level 1 and goes down 500000 more, so half is at level 500001. Clearing its
  // children leaves the root and levels 1 to 500001, which is 500002 payloads, or DEPTH / 2 + 2.
  for (int i = 0; i < DEPTH / 2; ++i) half = t.first_child_position(half);
  t.remove_children(half);
  EXPECT_EQ(Counted::live, DEPTH / 2 + 2);
  // The rest goes with the tree.
}

TEST_F(TreeTest, AMillionLevelsDeepGoWithTheSubtree) {
  constexpr int DEPTH = 1000000;
  Tree t;
  Pos root = make_root(t);
  Pos p = root;
  // Each node becomes the parent of the next, so the tree is a single chain and removing the root
  // must free 1000001 payloads.
  for (int i = 0; i < DEPTH; ++i) p = t.add_last_child(p, Counted(""));
  t.remove_subtree(root);
  EXPECT_EQ(Counted::live, 0);
}

using TreeDeathTest = TreeTest;

TEST_F(TreeDeathTest, ChecksStopTheProcessWithTheCondition) {
  // In this style the test program is started again for each death check, instead of running the
  // statement straight after a fork. The statement runs in the child process, so the tree here is
  // unchanged by it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Tree t;
  Pos root = make_root(t);
  // The second argument is a regular expression searched for in the child's error output, so the
  // text of the failed condition is part of what is tested. Rewording a check in the container
  // breaks this test.
  EXPECT_DEATH(t.add_last_child(t.head_position(), Counted("x")), "position.node!=head");
  EXPECT_DEATH(t.remove_subtree(t.head_position()), "cur!=head");
  // A default position holds no node, which is what the next three checks must catch before
  // following the pointer.
  Pos end;
  EXPECT_DEATH(t.next_pre_order(end), "this->node!=0");
  EXPECT_DEATH(t.parent_of(end), "position.node!=0");
  EXPECT_DEATH(t.depth_of(end), "pos!=0");
  (void)root;
}

}  // namespace
