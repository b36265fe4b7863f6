# The archives' benchmark inputs: a game's gamedata folder of the kinds and
# sizes of a game (its textures real DXT1 and DXT5 files, through the image
# codecs), and a folder of many small files (bench/archive_bench.sh).
add_executable(archive_make_install ${CMAKE_CURRENT_LIST_DIR}/archive_make_install.cpp)
target_link_libraries(archive_make_install PRIVATE archive imagecodec common)
