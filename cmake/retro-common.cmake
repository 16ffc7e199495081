# What the three toolchain files of the libretro cores share
# (cmake/retro-x86_64.cmake, retro-aarch64.cmake, retro-armhf.cmake; each sets
# the processor, Debian's name for the architecture, the triplet and the
# compilers, then includes this file).
#
# A core is a shared library that a frontend loads, on whatever distribution
# it runs on. Debian 12's compilers build it against a Debian 11 (bullseye)
# sysroot, so that it asks for nothing newer than glibc 2.31, and it carries
# its C++ runtime, libgcc, libpng and zlib inside: it needs libc and libm only.
# scripts/setup-retro unpacks the sysroots and builds the static,
# position-independent libpng and zlib into their usr/local.
set(CMAKE_SYSTEM_NAME Linux)

get_filename_component(TUMBLEGRIT_RETRO_SYSROOT
  "${CMAKE_CURRENT_LIST_DIR}/../build/retro-sysroot-${TUMBLEGRIT_RETRO_ARCH}" ABSOLUTE)
if(NOT EXISTS "${TUMBLEGRIT_RETRO_SYSROOT}/.tumblegrit-packages")
  message(FATAL_ERROR "No ${TUMBLEGRIT_RETRO_ARCH} sysroot in ${TUMBLEGRIT_RETRO_SYSROOT}: "
    "run scripts/setup-retro")
endif()
set(CMAKE_SYSROOT "${TUMBLEGRIT_RETRO_SYSROOT}")

# Debian's cross compilers look in their own glibc (2.36, in /usr/<triplet>)
# before the sysroot, for headers and libraries alike: 2.36's headers turn
# stat() and others into calls that need glibc 2.33 and later. So the header
# search is the compiler's own minus that directory (-nostdinc, then the rest
# in the same order, which #include_next relies on), and -B and -L put the
# sysroot's start files and libc before its libraries. The host's compiler
# (x86-64) has no such directory, and the flags change nothing there.
function(tumblegrit_retro_compile_flags lang source)
  execute_process(COMMAND ${CMAKE_${lang}_COMPILER} --sysroot=${CMAKE_SYSROOT}
    -x ${source} -E -v /dev/null
    OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE failed)
  if(failed OR NOT search MATCHES "> search starts here:\n(.*)\nEnd of search list")
    message(FATAL_ERROR "${CMAKE_${lang}_COMPILER} does not tell its header search path")
  endif()
  string(REGEX REPLACE "\n *" ";" search "${CMAKE_MATCH_1}")
  set(flags -nostdinc)
  foreach(dir IN LISTS search)
    string(STRIP "${dir}" dir)
    get_filename_component(dir "${dir}" REALPATH)
    if(NOT dir STREQUAL "/usr/${CMAKE_LIBRARY_ARCHITECTURE}/include")
      list(APPEND flags -isystem "${dir}")
    endif()
  endforeach()
  string(JOIN " " flags ${flags} ${ARGN})
  set(CMAKE_${lang}_FLAGS_INIT "${flags}" PARENT_SCOPE)
endfunction()
# -fPIC: the core is a shared library, and every object in it must be.
# Debian 12's libstdc++ and libgcc were built against glibc 2.36, and some of
# their parts ask for more than 2.31 has: the unwinder that exceptions need
# (_dl_find_object, 2.35), the guard of a function's static objects and the
# standard exceptions' strings (__libc_single_threaded, 2.32),
# std::random_device (arc4random, 2.36). -fno-exceptions and
# -fno-threadsafe-statics keep the core's own code from asking for them (the
# frontend calls a core from one thread); libstdc++'s operator new and the
# std::__throw_* functions that its containers call throw, so the core
# defines its own, which abort. The link fails on whatever still asks.
tumblegrit_retro_compile_flags(C c -fPIC)
tumblegrit_retro_compile_flags(CXX c++ -fPIC -fno-exceptions -fno-threadsafe-statics)

# libstdc++ and libgcc are linked in (they are Debian 12's, and their shared
# copies may be older or missing where the core is loaded); the symbols of
# every static library linked in (libstdc++, libpng, zlib, the game's
# library) stay inside the core, so that the core calls its own copies and
# not the ones the frontend may have loaded: only the symbols of the core's
# own objects are exported, and those bind to the core's own definitions
# (-Bsymbolic), not to the frontend's (its operator new, say). -z defs: a
# symbol nothing provides, glibc 2.31 included, fails the link, not the
# frontend's dlopen.
set(TUMBLEGRIT_RETRO_LINK
  "-B${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/"
  "-L${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE}"
  -static-libstdc++ -static-libgcc)
string(JOIN " " CMAKE_EXE_LINKER_FLAGS_INIT ${TUMBLEGRIT_RETRO_LINK})
string(JOIN " " CMAKE_SHARED_LINKER_FLAGS_INIT ${TUMBLEGRIT_RETRO_LINK}
  -Wl,--exclude-libs,ALL -Wl,-Bsymbolic -Wl,-z,defs)
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_SHARED_LINKER_FLAGS_INIT}")

# Headers, libraries and CMake packages come from the sysroot only, never
# from the host's /usr: find_package(PNG) and find_package(ZLIB) find the
# static libraries in its usr/local (searched before its usr), find_path
# finds SDL.h in its usr/include/SDL.
set(CMAKE_FIND_ROOT_PATH "${CMAKE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
