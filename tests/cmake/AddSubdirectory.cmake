# Configures a small outer project that takes Ovra in with add_subdirectory; fails when Ovra's
# build cannot be configured from inside another build.
# Run as: cmake -DOVRA_DIR=<source> -DWORK_DIR=<scratch> -P AddSubdirectory.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/outer")
file(WRITE "${WORK_DIR}/outer/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.22)\n"
    "project(Outer LANGUAGES C CXX)\n"
    "add_subdirectory(\"${OVRA_DIR}\" ovra)\n")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${WORK_DIR}/outer" -B "${WORK_DIR}/build"
            -DOVRA_BUILD_TESTS=OFF -DOVRA_BUILD_BENCH=OFF
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring Ovra inside another project failed:\n${output}")
endif()
