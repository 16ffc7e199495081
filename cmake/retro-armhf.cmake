# The libretro core for 32-bit ARM with hardware floating point (Debian's
# armhf: ARMv7-A, VFPv3-D16, Thumb-2), with Debian's cross compiler
# (g++-arm-linux-gnueabihf) against the bullseye sysroot that
# scripts/setup-retro prepares (see cmake/retro-common.cmake):
#
#   cmake -S . -B build/retro-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/retro-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TUMBLEGRIT_RETRO_ARCH armhf)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

include("${CMAKE_CURRENT_LIST_DIR}/retro-common.cmake")

# -Wno-psabi: GCC notes every std::vector iterator passed by value that its
# ARM calling convention changed in GCC 7.1; nothing here links code that old.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")

# The tests run under qemu-user on the sysroot's glibc 2.31.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L "${CMAKE_SYSROOT}")
