// Shared fixture of the database tests: a fresh folder per test, helpers to
// read and damage the files of a set, and a recorder of progress events.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geodb/zyl_geodb.h"
#include "platform/rtl/zyl_encoding.h"

namespace zyl::testing {

/// The whole records of type T in a file (a partial record at the end is left out).
template <class T>
std::vector<T> ReadRecordFile(const std::filesystem::path& File) {
  std::ifstream f(File, std::ios::binary);
  const std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
  std::vector<T> v(b.size() / sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
  return v;
}

class GeoDBTest : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ =
        std::filesystem::temp_directory_path() / ("zylgeodb_" + std::to_string(::getpid()) + "_" +
                                                  info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// Path in the test folder, as the library's String.
  String Path(const std::string& Leaf) const { return Utf8ToString((dir_ / Leaf).string()); }
  std::string Native(const std::string& Leaf) const { return (dir_ / Leaf).string(); }

  std::vector<uint8_t> Bytes(const std::string& Leaf) const {
    std::ifstream f(dir_ / Leaf, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  void WriteBytes(const std::string& Leaf, const std::vector<uint8_t>& B) const {
    std::ofstream f(dir_ / Leaf, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
  }
  int64_t Size(const std::string& Leaf) const {
    return static_cast<int64_t>(std::filesystem::file_size(dir_ / Leaf));
  }
  template <class T>
  std::vector<T> Records(const std::string& Leaf) const {
    return ReadRecordFile<T>(dir_ / Leaf);
  }

  std::filesystem::path dir_;
};

/// Records the percentages of a component's progress event.
struct ProgressLog {
  std::vector<int32_t> values;
  void Attach(TGeoDB& Db) {
    Db.SetOnPercentDone([this](TObject*, int32_t p) { values.push_back(p); });
  }
};

inline TgdbPolygon Points(std::initializer_list<TSCoords> P) { return TgdbPolygon(P); }

/// True when the five indexes of Db are consistent with its entries: one
/// record per entry, every entry once, keys equal and ascending.
::testing::AssertionResult IndexesConsistent(const TGeoDB& Db);

/// The same for the index files of base name Base (read from disk) against
/// the entry file.
::testing::AssertionResult IndexFilesConsistent(const std::string& Base);

}  // namespace zyl::testing
