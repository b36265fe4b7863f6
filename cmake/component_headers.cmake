# Headers are included by their folder: "ogf/driver.h", "common/buffered_writer.h",
# "tests/support/chunk_builder.h". A target that includes a folder's headers
# links the target of that folder, and it sees no other folder: instead of
# one include directory for the whole tree, each folder gets an include root
# of its own in the build tree, holding only a symbolic link to the folder.
# An include without the link behind it fails to compile.
#
#   component_headers(TARGET FOLDER [FILES HEADER...])
#
# gives TARGET, and whatever links it, the headers of FOLDER (relative to the
# project's top folder); with FILES, only the headers named, still included
# by their folder ("platform/d3d.h"), from an include root of TARGET's own
# that links those files alone.
function(component_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES")
  string(REPLACE "/" "_" root_name ${folder})
  if(arg_FILES)
    set(root ${CMAKE_BINARY_DIR}/include/${target}_files_of_${root_name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS arg_FILES)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    set(root ${CMAKE_BINARY_DIR}/include/${root_name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
