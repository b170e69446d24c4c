/*
 * Implements copying between persistent objects and the ownership tree of components. Assign
 * passes the work to the source's AssignTo, whose default raises EConvertError naming both dynamic
 * types. A component joins its owner's list when it is constructed. When destroyed, it deletes the
 * components it owns and then leaves its own owner's list.
 */
#include "platform/rtl/zyl_classes.h"

#include <algorithm>
#include <typeinfo>

#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"

namespace zyl {

void TPersistent::Assign(TPersistent* Source) {
  if (Source == nullptr) throw EConvertError(u"Cannot assign nil to an object");
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
  // typeid names depend on the compiler and may be mangled, so the message is only for reading.
  String dest = Dest ? Utf8ToString(typeid(*Dest).name()) : String(u"nil");
  throw EConvertError(u"Cannot assign a " + Utf8ToString(typeid(*this).name()) + u" to a " + dest);
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FComponentState |= csDestroying;
  // Owned components go first, newest first; each one's destructor takes
  // itself out of FComponents.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t Index) const {
  if (Index < 0 || Index >= ComponentCount()) {
    throw Exception(u"Component index out of range");
  }
  return FComponents[static_cast<std::size_t>(Index)];
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Inserting a component that this one already owns does nothing, so it keeps its place in the
  // list.
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  // FOwner == this guarantees the component is in the list, so find never returns end here.
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
  AComponent->FOwner = nullptr;
}

}  // namespace zyl
