# The version is the project's (CMakeLists.txt's project()): the game gets it
# as TUMBLEGRIT_VERSION, the manual page and the core's .info are configured
# with it. The files that must state it in their own words (the package's
# changelog, the AppStream release, the README's examples) are checked here.
#
#   cmake -DVERSION=X.Y.Z -DROOT=source-directory -P tests/version_places.cmake
set(failures "")

function(expect_version what found)
  if(NOT found STREQUAL VERSION)
    set(failures "${failures}\n  ${what}: '${found}', not ${VERSION}" PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS ${ROOT}/data/deb/changelog changelog LIMIT_COUNT 1)
string(REGEX MATCH "^tumblegrit \\(([^)]*)\\)" _ "${changelog}")
expect_version("data/deb/changelog's last entry" "${CMAKE_MATCH_1}")

file(READ ${ROOT}/data/tumblegrit.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" _ "${metainfo}")
expect_version("data/tumblegrit.metainfo.xml's newest release" "${CMAKE_MATCH_1}")

# what the build fills in itself must stay the build's to fill
foreach(configured data/tumblegrit_libretro.info data/tumblegrit.6)
  file(READ ${ROOT}/${configured} text)
  if(NOT text MATCHES "@PROJECT_VERSION@")
    set(failures "${failures}\n  ${configured}: no @PROJECT_VERSION@ for the build to fill in")
  endif()
endforeach()

# the README's examples: the package's and the cores' file names, and the
# Software chunk of a saved picture
file(READ ${ROOT}/README.md readme)
set(examples 0)
foreach(pattern "tumblegrit_([0-9][^_]*)_amd64\\.deb" "tumblegrit_libretro-([0-9][^-]*)-"
        "`Tumblegrit ([0-9][^`]*)`")
  string(REGEX MATCHALL "${pattern}" found "${readme}")
  foreach(example IN LISTS found)
    string(REGEX MATCH "${pattern}" _ "${example}")
    expect_version("README.md's ${example}" "${CMAKE_MATCH_1}")
    math(EXPR examples "${examples} + 1")
  endforeach()
endforeach()
if(examples EQUAL 0)
  set(failures "${failures}\n  README.md: no example names the version (the patterns here are stale)")
endif()

if(failures)
  message(FATAL_ERROR "the version is ${VERSION} (CMakeLists.txt), but:${failures}")
endif()
