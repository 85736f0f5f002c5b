include(GoogleTest)

# ratingview_add_test(<name> SOURCES <file>... LIBS <target>... [QT])
# Adds a test program that links the project's libraries, built with the
# strict warnings. QT tests are Qt Test programs run on the offscreen platform;
# the others are GoogleTest programs whose cases ctest lists one by one.
function(ratingview_add_test name)
    cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    ratingview_strict_warnings(${name})
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
