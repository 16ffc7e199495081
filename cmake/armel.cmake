# Cross build for Debian's armel: ARMv5TE, soft-float, little-endian, the
# nearest Debian target to the handheld's ARM9. Needs the host packages
# g++-arm-linux-gnueabi and qemu-user and the sysroot that scripts/setup-arm
# unpacks (SDL 1.2 and GoogleTest for armel, and the run-time libraries).
#
#   cmake -S . -B build/armel -DCMAKE_TOOLCHAIN_FILE=cmake/armel.cmake
#
# The compiler brings its own C and C++ libraries (/usr/arm-linux-gnueabi);
# the sysroot adds the rest. Programs run under qemu-arm with the sysroot as
# its library prefix: ctest does that itself through the emulator set below,
# and scripts/arm-run lets programs that start other ARM programs do it too.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

get_filename_component(TUMBLEGRIT_ARMEL_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/armel-sysroot"
  ABSOLUTE)
if(NOT EXISTS "${TUMBLEGRIT_ARMEL_SYSROOT}/.tumblegrit-packages")
  message(FATAL_ERROR "No armel sysroot in ${TUMBLEGRIT_ARMEL_SYSROOT}: run scripts/setup")
endif()

# -Wno-psabi: GCC notes every std::vector iterator passed by value that its
# ARM calling convention changed in GCC 7.1; nothing here links code that old.
# -fno-pie: the handheld runs plain executables, and code that is not
# position-independent reaches its tables without the global offset table
# (a frame on a full box costs 2 % fewer instructions).
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi -fno-pie")

# This is the handheld's build: its files beside the binary, one slot each.
set(TUMBLEGRIT_HANDHELD ON CACHE BOOL "Build the desktop host for the handheld")

# Headers, libraries and CMake packages (FindSDL, GTest's config) come from
# the sysroot and the compiler's own tree only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH "${TUMBLEGRIT_ARMEL_SYSROOT}" /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libSDL's own dependencies (ALSA, PulseAudio, X11, ...) are found by the
# linker through these, as the target's dynamic loader would find them.
set(TUMBLEGRIT_ARMEL_RPATH_LINK
  "-Wl,-rpath-link,${TUMBLEGRIT_ARMEL_SYSROOT}/lib/arm-linux-gnueabi"
  "-Wl,-rpath-link,${TUMBLEGRIT_ARMEL_SYSROOT}/usr/lib/arm-linux-gnueabi"
  "-Wl,-rpath-link,${TUMBLEGRIT_ARMEL_SYSROOT}/usr/lib/arm-linux-gnueabi/pulseaudio")
string(JOIN " " CMAKE_EXE_LINKER_FLAGS_INIT ${TUMBLEGRIT_ARMEL_RPATH_LINK} -no-pie)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# qemu's arm926 (ARMv5TEJ) is the core nearest the handheld's ARM920T (ARMv4T)
# that still runs all of armel's ARMv5TE code.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm926 -L "${TUMBLEGRIT_ARMEL_SYSROOT}")
