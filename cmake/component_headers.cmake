# Headers are included by their folder: "ogf/driver.h", "common/buffered_writer.h",
# "tests/support/chunk_builder.h". A target that includes a folder's headers
# links the target of that folder, and it sees no other folder: instead of
# one include directory for the whole tree, each folder gets an include root
# of its own in the build tree, holding only a symbolic link to the folder.
# An include without the link behind it fails to compile.
#
#   component_headers(TARGET FOLDER)
#
# gives TARGET, and whatever links it, the headers of FOLDER (relative to the
# project's top folder).
function(component_headers target folder)
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
