# 32-bit x86 build on an x86-64 host with g++-multilib.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
# SSE2 arithmetic: x87 excess precision would change the last digits of results.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# The host's prebuilt GoogleTest is 64-bit: compile it from Debian's sources.
set(ZYL_GTEST_FROM_SOURCE ON CACHE BOOL "" FORCE)
# Kernels built without 32-bit support run the tests through user-mode
# emulation; where the kernel can, the tests run natively. ZYL_FORCE_EMULATOR=1
# in the environment (or -DZYL_FORCE_EMULATOR=ON) takes the emulator anyway, so
# that the emulated run can be tried on any machine. CMake puts the emulator
# only in front of the build's own executables: a test whose command is a
# script or a host program must name it by path, not by an imported target.
if(ZYL_FORCE_EMULATOR OR "$ENV{ZYL_FORCE_EMULATOR}")
  set(ZYL_M32_NATIVE_RC 1)
else()
  execute_process(COMMAND sh -c "printf 'int main(){return 0;}' | cc -m32 -x c - -o /tmp/zyl-m32-probe.$$ && /tmp/zyl-m32-probe.$$; r=$?; rm -f /tmp/zyl-m32-probe.$$; exit $r"
    RESULT_VARIABLE ZYL_M32_NATIVE_RC OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT ZYL_M32_NATIVE_RC EQUAL 0)
  find_program(ZYL_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZYL_QEMU_I386})
endif()
