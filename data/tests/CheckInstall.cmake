# Installs the build into a scratch prefix and checks what a desktop needs to offer the program:
# the executable, a desktop entry that passes desktop-file-validate and names them, an icon of
# each size, the AppStream description beside the entry and the manual page. Run by ctest with
# -DBUILD_DIR=<build folder> -DPREFIX=<scratch folder> -DAPP_ID=<AppStream id>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE Result OUTPUT_QUIET)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${Result}")
endif()

if(NOT EXISTS "${PREFIX}/bin/kvsha1")
  message(FATAL_ERROR "bin/kvsha1 is not installed")
endif()

foreach(Size 16 24 32 48 64 96 128 256)
  set(Icon "${PREFIX}/share/icons/hicolor/${Size}x${Size}/apps/kvsha1.png")
  if(NOT EXISTS "${Icon}")
    message(FATAL_ERROR "${Icon} is not installed")
  endif()
  # The PNG signature, then the IHDR chunk whose first fields are the width and the height.
  file(READ "${Icon}" Header LIMIT 24 HEX)
  string(SUBSTRING "${Header}" 0 16 Signature)
  string(SUBSTRING "${Header}" 32 8 Width)
  string(SUBSTRING "${Header}" 40 8 Height)
  math(EXPR Width "0x${Width}")
  math(EXPR Height "0x${Height}")
  if(NOT Signature STREQUAL "89504e470d0a1a0a" OR NOT Width EQUAL Size OR NOT Height EQUAL Size)
    message(FATAL_ERROR "${Icon} is not a ${Size} x ${Size} PNG (${Width} x ${Height})")
  endif()
endforeach()

set(Entry "${PREFIX}/share/applications/${APP_ID}.desktop")
foreach(File "${Entry}" "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml"
             "${PREFIX}/share/man/man1/kvsha1.1.gz")
  if(NOT EXISTS "${File}")
    message(FATAL_ERROR "${File} is not installed")
  endif()
endforeach()
file(STRINGS "${Entry}" Lines)
foreach(Wanted "Exec=kvsha1 %f" "Icon=kvsha1" "MimeType=application/octet-stream;"
               "Categories=Utility;")
  if(NOT Wanted IN_LIST Lines)
    message(FATAL_ERROR "${Entry} lacks the line ${Wanted}")
  endif()
endforeach()

find_program(Validator desktop-file-validate)
if(NOT Validator)
  message("desktop-file-validate is not installed: the desktop entry was not validated")
  return()
endif()
# The validator exits with 0 on mere warnings and hints: any word from it counts as a failure.
execute_process(COMMAND "${Validator}" "${Entry}" RESULT_VARIABLE Result
                OUTPUT_VARIABLE Output ERROR_VARIABLE Output)
if(NOT Result EQUAL 0 OR NOT Output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate rejects ${Entry}:\n${Output}")
endif()
