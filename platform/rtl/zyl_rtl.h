// Umbrella header of the runtime layer.
#pragma once

#include "platform/rtl/zyl_classes.h"
#include "platform/rtl/zyl_datetime.h"
#include "platform/rtl/zyl_encoding.h"
#include "platform/rtl/zyl_exception.h"
#include "platform/rtl/zyl_files.h"
#include "platform/rtl/zyl_shortstring.h"
#include "platform/rtl/zyl_stream.h"
#include "platform/rtl/zyl_textfile.h"
#include "platform/rtl/zyl_types.h"
