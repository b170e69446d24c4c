# Warning flags shared by every target of the project (not by consumers).
add_library(zyl_warnings INTERFACE)
target_compile_options(zyl_warnings INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${ZYL_WERROR}>:-Werror>)
# g++ 12 reports -Wrestrict inside libstdc++'s string concatenation where no
# overlap exists (GCC bug 105651), mostly in the 32-bit build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zyl_warnings INTERFACE -Wno-restrict)
endif()
