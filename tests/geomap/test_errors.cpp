// One catch for every error of the library, and the message form of a
// component with and without a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "geomap/zyl_calibration.h"
#include "geomap/zyl_landmarks.h"
#include "geomap/zyl_lmexchange.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/vcl/zyl_bitmap.h"
#include "platform/vcl/zyl_jpeg.h"
#include "support/zyl_zylbase.h"
#include "tests/vcl/image_input.h"

namespace zyl {
namespace {

// A scratch folder for a database, removed afterwards.
struct TScratch {
  std::filesystem::path dir;
  TScratch() {
    // The random seed and test name keep the folder apart from other runs, and remove_all clears
    // any leftover before use.
    dir = std::filesystem::temp_directory_path() /
          ("zyl_errors_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~TScratch() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  String Path(const char* Name) const { return Utf8ToString((dir / Name).string()); }
};

// The pointer stays valid only while Text lives and is unchanged.
const uint8_t* Bytes(const std::string& Text) {
  return reinterpret_cast<const uint8_t*>(Text.data());
}

// The message of the zyl::Exception Op raises; fails the test when it raises
// nothing or something that is not one.
std::string MessageOf(const std::function<void()>& Op) {
  try {
    Op();
  } catch (const Exception& e) {
    // The narrow what() text must be the UTF-8 form of Message().
    EXPECT_EQ(std::string(e.what()), StringToUtf8(e.Message()));
    return e.what();
  } catch (...) {
    ADD_FAILURE() << "an exception that is not a zyl::Exception";
    // An empty result also fails the caller's non-empty check.
    return {};
  }
  ADD_FAILURE() << "no exception";
  return {};
}

// Raises the database's "larger than SizeOfBlobData" error for a database
// component named Name.
void BlobTooLarge(const TScratch& Scratch, const String& Name) {
  TGeoDB db(nullptr);
  db.SetName(Name);
  db.SetDBName(Scratch.Path("db"));
  TMemoryStream blob;
  // A 10-byte blob is stored, then read into a 4-byte buffer, which raises the size error.
  blob.WriteBuffer("0123456789", 10);
  const int32_t entry = db.AddBLOB(u"blob", 0, 0, 0, 0, 0, 0, 0, 0, 0, TMetaInfo{}, blob);
  char buffer[4];
  TMetaInfo meta;
  db.RetrieveBLOB(entry, meta, buffer, 4);
}

// Raises the calibration's point-index error for an engine named Name.
void ResidualOutOfRange(const String& Name) {
  TGeoCalibration cal;
  cal.SetName(Name);
  cal.SetMapImageProvider([] { return TGeoCalibration::TMapImageInfo{100, 100, {}}; });
  cal.SetCalibModel(cmEquiRect);
  cal.AddCalibPoint(50.0, 10.0, 0, 0);
  cal.AddCalibPoint(50.0, 11.0, 100, 0);
  // Three points suffice for the affine fit; index 9 is past them.
  cal.AddCalibPoint(49.0, 10.0, 0, 100);
  (void)cal.CalibPointResidual(9);
}

// Raises the GeoJSON reader's error for a landmark list named Name.
void NotGeoJson(const String& Name) {
  TLandMarkList list;
  list.SetName(Name);
  ImportGeoJsonText(list, "this is not JSON");
}

TEST(Errors, EveryLibraryErrorIsCaughtAsZylException) {
  TScratch scratch;
  // Both inputs stop short of a full image, so each loader must raise.
  const std::string brokenJpeg = "\xFF\xD8\xFF\xE0 not the rest of a JPEG";
  const std::string brokenBmp = "BM but no bitmap header follows";
  struct Case {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"database", [&] { BlobTooLarge(scratch, u"Geo1"); }},
      {"calibration", [] { ResidualOutOfRange(u"Map1"); }},
      {"landmark list",
       [] {
         TLandMarkList list;
         (void)list.LandMarkData(1);
       }},
      {"landmark exchange", [] { NotGeoJson(u"Marks"); }},
      {"broken JPEG",
       [&] {
         TJPEGImage jpeg;
         test::LoadGraphicBytes(jpeg, Bytes(brokenJpeg), brokenJpeg.size());
       }},
      {"broken BMP",
       [&] {
         TBitmap bmp;
         test::LoadGraphicBytes(bmp, Bytes(brokenBmp), brokenBmp.size());
       }},
      {"short stream",
       [] {
         TMemoryStream s;
         char buffer[8];
         // Reading 8 bytes from an empty stream is a short read.
         s.ReadBuffer(buffer, 8);
       }},
      {"missing file", [&] { TFileStream f(scratch.Path("missing.bin"), fmOpenRead); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(MessageOf(c.op).empty());
  }
}

TEST(Errors, ComponentMessagesNameTheComponentOnlyWhenItHasAName) {
  // An empty name gives an empty prefix, so the message starts directly with its text.
  EXPECT_EQ(StringToUtf8(ComponentPrefix(u"Map1")), "Component \"Map1\": ");
  EXPECT_EQ(StringToUtf8(ComponentPrefix(u"")), "");
  TScratch scratch;
  const std::string blob = "RetrieveBLOB: BLOB to be retrieved is larger than SizeOfBlobData.";
  const std::string residual = "calibration point index out of range";
  struct Case {
    std::function<void(const String&)> op;
    std::string text;
  } cases[] = {
      {[&](const String& Name) { BlobTooLarge(scratch, Name); }, blob},
      {ResidualOutOfRange, residual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MessageOf([&] { c.op(u"Named"); }), "Component \"Named\": " + c.text);
    EXPECT_EQ(MessageOf([&] { c.op(u""); }), c.text);
  }
  // The exchange reader: its own wording follows the prefix.
  const std::string named = MessageOf([] { NotGeoJson(u"Marks"); });
  const std::string unnamed = MessageOf([] { NotGeoJson(u""); });
  // rfind at position 0 returning 0 is a starts-with check.
  EXPECT_EQ(named.rfind("Component \"Marks\": GeoJSON text: ", 0), 0u) << named;
  EXPECT_EQ(unnamed.rfind("GeoJSON text: ", 0), 0u) << unnamed;
  // The prefix is the only difference between the named and unnamed messages.
  EXPECT_EQ(named, "Component \"Marks\": " + unnamed);
}

}  // namespace
}  // namespace zyl
