# Checks that the changelog's newest entry is the release that this build makes: the package's
# version (the project's, then the Debian revision) in its first line, and the release date in its
# closing line. A new version needs a new entry, which the build cannot write for the maintainer.
# Run by ctest with -DCHANGELOG=<changelog> -DVERSION=<version-revision> -DDATE=<YYYY-MM-DD>.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${CHANGELOG}" Lines)
list(GET Lines 0 Heading)
if(NOT Heading MATCHES "^kvsha1 \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG} does not begin with an entry for kvsha1: ${Heading}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the changelog's newest entry is ${CMAKE_MATCH_1}, the build makes ${VERSION}")
endif()

# The closing line of the newest entry dates it, as in "Wed, 16 Dec 2026 12:00:00 +0000".
set(MonthNames Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(Dated "")
foreach(Line IN LISTS Lines)
  if(Line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    math(EXPR Day "${CMAKE_MATCH_1}")
    list(FIND MonthNames "${CMAKE_MATCH_2}" Month)
    math(EXPR Month "${Month} + 1")
    set(Dated "${CMAKE_MATCH_3}-${Month}-${Day}")
    break()
  endif()
endforeach()
if(NOT DATE MATCHES "^([0-9]+)-([0-9]+)-([0-9]+)$")
  message(FATAL_ERROR "the release date ${DATE} is not YYYY-MM-DD")
endif()
math(EXPR Month "${CMAKE_MATCH_2}")
math(EXPR Day "${CMAKE_MATCH_3}")
if(NOT Dated STREQUAL "${CMAKE_MATCH_1}-${Month}-${Day}")
  message(FATAL_ERROR "the changelog's newest entry is dated ${Dated}, the release ${DATE}")
endif()
