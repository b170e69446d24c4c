// Exception base of the runtime and the runtime's own error classes.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/zyl_export.h"
#include "platform/rtl/zyl_types.h"

namespace zyl {

/// Base of every exception the library raises: `catch (const zyl::Exception&)`
/// handles each of its errors. Message() gives the UTF-16 text, what() the
/// same text in UTF-8.
///
/// The hierarchy:
/// - EZYLError (support/zyl_zylbase.h): errors of the library's own modules,
///   through their classes EZYLGeoBasicsError, EZYLGeoDBError,
///   EZYLGeoMapError (and its EZYLMapImageTooLarge), EZYLDStructError and
///   EMathError. A component's message reads `Component "Name": text`, or
///   just `text` when the component has no name.
/// - Errors of the platform layer, raised unchanged through the modules:
///   EInOutError (files), EStreamError (short reads and writes),
///   EConvertError (Assign), EInvalidGraphic (an image that cannot be read,
///   such as a broken JPEG or BMP), EResNotFound, EListError, EMenuError and
///   EPrinter.
/// An exception of any other type (std::bad_alloc) is not an error of the
/// library's making.
class ZYL_API Exception : public std::exception {
 public:
  explicit Exception(String Message);
  const String& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  String FMessage;
  std::string FUtf8;
};

/// Input/output error of the file routines: the system error code (errno)
/// and the name of the file concerned.
class ZYL_API EInOutError : public Exception {
 public:
  EInOutError(String Message, int ErrorCode, String FileName);
  int ErrorCode() const noexcept { return FErrorCode; }
  const String& FileName() const noexcept { return FFileName; }

 private:
  int FErrorCode;
  String FFileName;
};

/// A stream could not deliver or take the requested number of bytes.
class ZYL_API EStreamError : public Exception {
 public:
  using Exception::Exception;
};

/// Assign between incompatible objects.
class ZYL_API EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace zyl
