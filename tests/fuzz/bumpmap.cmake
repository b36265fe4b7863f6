# The texture descriptions that name a texture's bump pair: .thm files and
# textures.ltx.
if(TARGET bumpmap)
  add_fuzz_target(fuzz_texture_descriptions bumpmap common)
endif()
