/*
 * Constructors of the runtime's exceptions; the base converts its UTF-16 message to UTF-8 once,
 * for what().
 */
#include "platform/rtl/zyl_exception.h"

#include <utility>

#include "platform/rtl/zyl_encoding.h"

namespace zyl {

// FUtf8 is built from FMessage, which its earlier declaration initializes first.
Exception::Exception(String Message)
    : FMessage(std::move(Message)), FUtf8(StringToUtf8(FMessage)) {}

EInOutError::EInOutError(String Message, int ErrorCode, String FileName)
    : Exception(std::move(Message)), FErrorCode(ErrorCode), FFileName(std::move(FileName)) {}

}  // namespace zyl
