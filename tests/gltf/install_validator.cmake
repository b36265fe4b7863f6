# Installs Khronos' glTF-Validator, the npm package gltf-validator at one
# exact version, into PREFIX with npm, unless that version is there
# already: a rerun needs no network.
#
#   cmake -DNPM=<npm> -DPREFIX=<folder> -DVERSION=<version> -P install_validator.cmake
foreach(setting NPM PREFIX VERSION)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "install_validator.cmake needs -D${setting}=...")
  endif()
endforeach()

# The version installed in PREFIX, or an empty text.
function(installed_version result)
  set(version "")
  set(manifest ${PREFIX}/node_modules/gltf-validator/package.json)
  if(EXISTS ${manifest})
    file(READ ${manifest} text)
    string(JSON version ERROR_VARIABLE not_json GET "${text}" version)
    if(not_json)
      set(version "")
    endif()
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

installed_version(found)
if(found STREQUAL VERSION)
  message(STATUS "gltf-validator ${VERSION} is installed in ${PREFIX}")
  return()
endif()
message(STATUS "Installing gltf-validator ${VERSION} into ${PREFIX}")
file(MAKE_DIRECTORY ${PREFIX})
execute_process(
  COMMAND ${NPM} install --prefix ${PREFIX} --save-exact --no-audit --no-fund --no-update-notifier
          gltf-validator@${VERSION}
  RESULT_VARIABLE status)
installed_version(found)
if(NOT status EQUAL 0 OR NOT found STREQUAL VERSION)
  message(FATAL_ERROR "npm could not install gltf-validator ${VERSION} into ${PREFIX} (npm status: ${status}, "
                      "version there: ${found}). The glTF checks need it; the first install needs the npm registry.")
endif()
