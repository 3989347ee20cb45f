# The demo game's installation disc: build/demo/disc/ holds the installer, its script and
# background, and the built demo game's files under data/ (tools/demo_disc.cpp).
add_executable(demo_disc ${CMAKE_SOURCE_DIR}/tools/demo_disc.cpp)
target_link_libraries(demo_disc PRIVATE velm_installer)

set(demo_disc_dir ${CMAKE_BINARY_DIR}/demo/disc)
# The game folder is demo_game's output; its sources and tools stand for its contents.
file(GLOB demo_disc_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demo/*)
add_custom_command(OUTPUT ${demo_disc_dir}/install.ist ${demo_disc_dir}/install.cwl ${demo_disc_dir}/install
  COMMAND demo_disc ${CMAKE_BINARY_DIR}/demo/game $<TARGET_FILE:setup_program> ${demo_disc_dir}
  DEPENDS demo_disc setup_program velm demo_game ${CMAKE_SOURCE_DIR}/tools/demo_assets.cpp ${demo_disc_sources}
  COMMENT "Making the demo disc"
  VERBATIM)
add_custom_target(demo_disc_folder ALL DEPENDS ${demo_disc_dir}/install.ist)

# The whole-program test installs from it.
if(TARGET test_e2e)
  add_dependencies(test_e2e demo_disc_folder)
endif()
