# Include roots that fence the libraries: each holds links to the headers one library offers,
# at the paths the sources name them by ("engine/Walk.h"), and nothing else. A library sees the
# roots of what it links and its own, never the source tree: the engine cannot name a window
# header, the window no backend header but the few the platform library offers.

set(PAGESCOUR_FENCE ${PROJECT_BINARY_DIR}/fence)

# Makes the root NAME hold links to the given files and folders, named relative to the source
# tree; globs are expanded, so a new header there is seen at the next configure.
function(pagescour_fence name)
  set(root ${PAGESCOUR_FENCE}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(pattern IN LISTS ARGN)
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${pattern})
    foreach(entry IN LISTS entries)
      get_filename_component(parent ${root}/${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

if(WIN32)
  set(PAGESCOUR_BACKEND win32)
  set(PAGESCOUR_WATCH win32)
  set(PAGESCOUR_PLATFORM_HEADERS platform/win32/*.h engine/fs/win32/SystemPaths.h
                                 engine/fs/win32/Privileges.h)
else()
  set(PAGESCOUR_BACKEND linux)
  set(PAGESCOUR_WATCH linux)
  set(PAGESCOUR_PLATFORM_HEADERS platform/linux/*.h)
endif()

# The engine's public headers; its backend's, for itself and its tests alone.
pagescour_fence(engine engine/*.h engine/state/*.h engine/fs/*.h engine/match/*.h engine/text/*.h
                engine/watch/*.h)
pagescour_fence(texts texts/*.h)
pagescour_fence(engine-backend engine/fs/${PAGESCOUR_BACKEND} engine/watch/${PAGESCOUR_WATCH})
# What the program entries and the window legitimately share with a backend.
pagescour_fence(platform ${PAGESCOUR_PLATFORM_HEADERS})
pagescour_fence(workers workers/*.h)
pagescour_fence(ui ui)
pagescour_fence(app app)
# Tests, benchmarks and fuzz targets reach into every part, backends included.
pagescour_fence(tooling tests bench fuzz)
