# The probe program of the copied tree, added at the end of its
# CMakeLists.txt without a line in it (CMAKE_PROJECT_INCLUDE).
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_executable third_engine_probe ${FZ_PROBE})
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL target_link_libraries third_engine_probe PRIVATE fz_db Qt6::Core)
