# Packs each folder demo/<archive>/ into build/<preset>/demo/<archive>.arc with tessaroy-arc
# (the script folder converted to CP932 with CR LF) and writes build/<preset>/demo/install.ini
# naming them. The pictures and sounds that demo/recipes/<archive>/*.recipe describe are made by
# tessaroy-demo-assets into build/<preset>/demo/assets/<archive>/ and packed with the folder.
# The movies of demo/recipes/movie/ are made into build/<preset>/demo/Movie/. The archives are
# rebuilt whenever a file in their folder, a recipe or the generator changes; a new file is picked
# up because the folders are globbed with CONFIGURE_DEPENDS.
set(TESSAROY_DEMO_DIR ${PROJECT_BINARY_DIR}/demo)
set(_demo_archives script pict bgm se voice voice2)
set(_demo_outputs "")
foreach(_arc IN LISTS _demo_archives)
  set(_src ${CMAKE_CURRENT_SOURCE_DIR}/${_arc})
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${_src}/*)
  set(_flags --exclude README.md)
  if(_arc STREQUAL "script")
    list(APPEND _flags --sjis)
  endif()
  # The file list is written out so that removing a file also repacks the archive.
  list(JOIN _files "\n" _list)
  file(CONFIGURE OUTPUT ${TESSAROY_DEMO_DIR}/${_arc}.files CONTENT "${_list}\n")
  set(_inputs ${_src})
  file(GLOB _recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/recipes/${_arc}/*.recipe)
  if(_recipes)
    # Made afresh each time, so that an asset whose recipe went away is not packed.
    set(_assets ${TESSAROY_DEMO_DIR}/assets/${_arc})
    add_custom_command(OUTPUT ${_assets}.stamp
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${_assets}
      COMMAND tessaroy-demo-assets -o ${_assets} ${_recipes}
      COMMAND ${CMAKE_COMMAND} -E touch ${_assets}.stamp
      DEPENDS tessaroy-demo-assets ${_recipes}
      COMMENT "Making the demo's ${_arc} assets from demo/recipes/${_arc}"
      VERBATIM)
    list(APPEND _inputs ${_assets})
    list(APPEND _files ${_assets}.stamp)
  endif()
  add_custom_command(OUTPUT ${TESSAROY_DEMO_DIR}/${_arc}.arc
    COMMAND tessaroy-arc pack ${_flags} ${TESSAROY_DEMO_DIR}/${_arc}.arc ${_inputs}
    DEPENDS tessaroy-arc ${_files} ${TESSAROY_DEMO_DIR}/${_arc}.files
    COMMENT "Packing demo/${_arc} into demo/${_arc}.arc"
    VERBATIM)
  list(APPEND _demo_outputs ${TESSAROY_DEMO_DIR}/${_arc}.arc)
endforeach()

# The movies are not packed: they go beside the archives into the folder "Movie", where the
# program plays them from (the title's opening and the story's MoviePlay).
file(GLOB _movie_recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/recipes/movie/*.recipe)
if(_movie_recipes)
  set(_movies ${TESSAROY_DEMO_DIR}/Movie)
  add_custom_command(OUTPUT ${_movies}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_movies}
    COMMAND tessaroy-demo-assets -o ${_movies} ${_movie_recipes}
    COMMAND ${CMAKE_COMMAND} -E touch ${_movies}.stamp
    DEPENDS tessaroy-demo-assets ${_movie_recipes}
    COMMENT "Making the demo's movies from demo/recipes/movie"
    VERBATIM)
  list(APPEND _demo_outputs ${_movies}.stamp)
endif()

# The installation file the program reads with --install-file (scripts/play).
file(CONFIGURE OUTPUT ${TESSAROY_DEMO_DIR}/install.ini CONTENT
"INSTALL_PATH=${TESSAROY_DEMO_DIR}/
SCRIPT_ARC=script.arc
PICT_ARC=pict.arc
BGM_ARC=bgm.arc
SE_ARC=se.arc
VOICE_ARC=voice.arc
VOICE2_ARC=voice2.arc
INSTALL_TYPE=1
")

add_custom_target(tessaroy_demo ALL DEPENDS ${_demo_outputs})
