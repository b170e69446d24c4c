// Ownership and copying of components.
#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/zyl_rtl.h"

namespace zyl {
namespace {

// Points at a vector only while a test collects destruction order; it is null otherwise, so probes
// destroyed elsewhere record nothing.
std::vector<String>* gDestroyed = nullptr;

class TProbe : public TComponent {
 public:
  TProbe(TComponent* AOwner, const String& AName) : TComponent(AOwner) { SetName(AName); }
  // The name is read in the subclass destructor, which runs before TComponent's own destructor
  // frees the owned children, so "form" comes first in the recorded order.
  ~TProbe() override {
    if (gDestroyed) gDestroyed->push_back(Name());
  }
};

TEST(Components, OwnerFreesOwnedComponentsNewestFirst) {
  std::vector<String> destroyed;
  gDestroyed = &destroyed;
  {
    TProbe owner(nullptr, u"form");  // no owner: a stack object is fine
    new TProbe(&owner, u"a");
    auto* b = new TProbe(&owner, u"b");
    // b.child is owned by b and not by owner, so owner still counts 3, and b.child is freed while
    // b is being freed, right after "b".
    new TProbe(b, u"b.child");
    new TProbe(&owner, u"c");
    EXPECT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(b->Owner(), &owner);
    // Valid indices are 0..ComponentCount()-1, so index 3 of three raises.
    EXPECT_THROW(owner.Components(3), Exception);
  }
  gDestroyed = nullptr;
  // A subclass destructor runs first and can still reach what it owns.
  EXPECT_EQ(destroyed, (std::vector<String>{u"form", u"c", u"b", u"b.child", u"a"}));
}

TEST(Components, DeletingAnOwnedComponentUnlinksIt) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  delete a;  // the owner must not free it again
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);

  TComponent other(nullptr);
  // b leaves its old owner's list before it joins the new one, so owner's count drops from 1 to 0.
  other.InsertComponent(b);  // moves between owners
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(b->Owner(), &other);
  other.RemoveComponent(b);
  EXPECT_EQ(b->Owner(), nullptr);
  delete b;
}

class TPointHolder : public TPersistent {
 public:
  int X = 0;
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TPointHolder*>(Source)) {
      X = p->X;
      return;
    }
    // Any other class, and null, goes to the base Assign, which raises EConvertError as the next
    // test shows.
    TPersistent::Assign(Source);
  }
};

TEST(Persistent, AssignCopiesKnownClassesAndRejectsOthers) {
  TPointHolder a, b;
  a.X = 7;
  b.Assign(&a);
  EXPECT_EQ(b.X, 7);
  TComponent c(nullptr);
  EXPECT_THROW(b.Assign(&c), EConvertError);
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
}

}  // namespace
}  // namespace zyl
