# The libretro core for 32-bit ARM with hardware floating point (Debian's
# armhf: ARMv7-A, VFPv3-D16), in ARM code, with Debian's cross compiler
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
# -marm: the core in ARM code, not Debian's default Thumb-2: the update pass
# takes 9 % fewer instructions so (7.25 M against 6.58 M a frame of the full
# box, scripts/retro --bench), which a 32-bit handheld needs to keep its
# frames inside their time, and the random generator's refill is its
# hand-scheduled ARM loop.
string(APPEND CMAKE_C_FLAGS_INIT " -marm")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi -marm")

# The tests run under qemu-user on the sysroot's glibc 2.31.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L "${CMAKE_SYSROOT}")
