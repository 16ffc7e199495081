# The libretro core for x86-64 (Debian's amd64), with the host's compiler
# against the bullseye sysroot that scripts/setup-retro prepares (see
# cmake/retro-common.cmake):
#
#   cmake -S . -B build/retro-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/retro-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TUMBLEGRIT_RETRO_ARCH amd64)
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

include("${CMAKE_CURRENT_LIST_DIR}/retro-common.cmake")

# The tests run on the sysroot's glibc 2.31 through its own dynamic loader,
# as the ARM builds' do under qemu.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SYSROOT}/lib64/ld-linux-x86-64.so.2"
  --library-path "${CMAKE_SYSROOT}/lib/x86_64-linux-gnu")
