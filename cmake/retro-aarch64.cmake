# The libretro core for 64-bit ARM (Debian's arm64), with Debian's cross
# compiler (g++-aarch64-linux-gnu) against the bullseye sysroot that
# scripts/setup-retro prepares (see cmake/retro-common.cmake):
#
#   cmake -S . -B build/retro-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/retro-aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TUMBLEGRIT_RETRO_ARCH arm64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

include("${CMAKE_CURRENT_LIST_DIR}/retro-common.cmake")

# The tests run under qemu-user on the sysroot's glibc 2.31.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L "${CMAKE_SYSROOT}")
