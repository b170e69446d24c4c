// The error class of the math support library (zylmath).
#pragma once

#include "platform/rtl/zyl_export.h"
#include "support/zyl_zylbase.h"

namespace zyl {

/// Raised by the math support library for misuse that cannot yield a result:
/// a matrix or vector index outside the current size, a negative size, a null
/// source object. Numeric routines never raise it for awkward data; they
/// return documented finite values instead.
class ZYL_API EMathError : public EZYLError {
 public:
  using EZYLError::EZYLError;
};

}  // namespace zyl
