// Object model of the library's components: TObject, TPersistent (copying
// between objects) and TComponent (ownership and names).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// Root of the class hierarchy; polymorphic so that handlers can test the
/// dynamic type of an event's Sender.
class ZYL_API TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

/// An object whose state can be copied from another object.
///
/// Assign(Source) copies Source into this object. The default asks Source to
/// do it (Source->AssignTo(this)); AssignTo's default raises EConvertError
/// ("Cannot assign ..."). A class that knows how to copy from some other
/// class overrides Assign; a class that knows how to copy itself into
/// another class overrides AssignTo. Assign(nullptr) raises EConvertError
/// unless a subclass gives it a meaning.
class ZYL_API TPersistent : public TObject {
 public:
  virtual void Assign(TPersistent* Source);
  virtual void AssignTo(TPersistent* Dest);
};

/// Component state flags (a set of bits).
enum TComponentStateFlag : uint8_t { csLoading = 1, csDesigning = 2, csDestroying = 4 };

/// A named object with an optional owner.
///
/// Ownership: a component created with an owner is destroyed by that owner's
/// destructor (owned components are freed in reverse order of creation), so
/// it must live on the heap. A component created with a null owner belongs to
/// the caller and may live on the stack. Destroying an owned component before
/// its owner removes it from the owner's list; nothing is freed twice.
class ZYL_API TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const noexcept { return FOwner; }
  const String& Name() const noexcept { return FName; }
  /// Virtual so that a component can pass its name on to parts it owns.
  virtual void SetName(const String& Value) { FName = Value; }

  /// Components this one owns, 0-based, in order of creation.
  int32_t ComponentCount() const noexcept { return static_cast<int32_t>(FComponents.size()); }
  TComponent* Components(int32_t Index) const;

  /// Ownership transfer: InsertComponent makes this the owner of AComponent
  /// (taking it from its previous owner); RemoveComponent gives it back to
  /// the caller (its owner becomes null).
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  uint8_t ComponentState() const noexcept { return FComponentState; }
  void SetComponentState(uint8_t Value) noexcept { FComponentState = Value; }

 private:
  TComponent* FOwner = nullptr;
  String FName;
  std::vector<TComponent*> FComponents;
  uint8_t FComponentState = 0;
};

}  // namespace zyl
