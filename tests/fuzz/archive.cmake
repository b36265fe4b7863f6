# The game's archives: the table reader (chunks, the layouts and keys tried,
# the LZHUF decoder, the cipher), the body reader (stored and LZO1X, the
# CRC) and the fsgame.ltx parser.
if(TARGET archive)
  add_fuzz_target(fuzz_archive_table archive common)
  add_fuzz_target(fuzz_archive_body archive common)
  add_fuzz_target(fuzz_fsgame archive common)
endif()
