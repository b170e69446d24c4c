// Library resources found by name: bitmaps for TBitmap::LoadFromResourceName
// and cursors for LoadCursorResource.
#include <string_view>

#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_forms.h"
#include "platform/vcl/zyl_resources_detail.h"

namespace zyl::detail {
extern const TResourceEntry kResources[];
extern const size_t kResourceCount;

// A linear search comparing the whole name; with duplicate names the first entry wins.
const TResourceEntry* FindResourceEntry(const char16_t* Name, size_t Length) {
  const std::u16string_view name(Name, Length);
  for (size_t i = 0; i < kResourceCount; ++i)
    if (name == kResources[i].Name) return &kResources[i];
  return nullptr;
}
}  // namespace zyl::detail

namespace zyl {

namespace {
// A name that exists only as the other kind (a bitmap asked for as a cursor, or the reverse) is
// reported as not found too.
const detail::TResourceEntry& Find(const String& Name, bool Cursor) {
  const detail::TResourceEntry* e = detail::FindResourceEntry(Name.data(), Name.size());
  if (e == nullptr || e->IsCursor != Cursor)
    throw EResNotFound(u"Resource " + Name + u" not found");
  return *e;
}

void LoadEntry(TBitmap& b, const detail::TResourceEntry& e) {
  // The bytes are copied into a memory stream and it is rewound, because LoadFromStream reads from
  // the current position.
  TMemoryStream s;
  s.WriteBuffer(e.Data, static_cast<int64_t>(e.Size));
  s.SetPosition(0);
  b.LoadFromStream(&s);
}
}  // namespace

void TBitmap::LoadFromResourceName(const String& Name) { LoadEntry(*this, Find(Name, false)); }

TCursorImage LoadCursorResource(const String& Name) {
  const detail::TResourceEntry& e = Find(Name, true);
  TCursorImage c;
  c.Image = std::make_shared<TBitmap>();
  LoadEntry(*c.Image, e);
  c.HotSpot = TPoint{e.HotX, e.HotY};
  // The hot spot comes from the table, and fuchsia pixels of the image are the transparent ones.
  c.TransparentColor = clFuchsia;
  return c;
}

}  // namespace zyl
